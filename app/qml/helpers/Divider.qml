import QtQuick
import QtQuick.Layouts
import Vantrel.App

// A thin horizontal rule between sections.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
}
