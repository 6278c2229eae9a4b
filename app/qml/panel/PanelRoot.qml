import QtQuick
import Vantrel.App

// The content of the tray panel's window: the menu on the window colour with a thin outline.
// Escape closes the panel.
Rectangle {
    id: root

    required property var appModel
    property alias menu: content
    property alias newName: content.newName

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight
    width: implicitWidth
    height: implicitHeight
    color: Theme.background
    border.width: 1
    border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25)

    Keys.onEscapePressed: root.appModel.requestClose()

    MenuContent {
        id: content
        appModel: root.appModel
    }
}
