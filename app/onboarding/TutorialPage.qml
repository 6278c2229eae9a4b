import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// The tutorial page: a replica of the menu panel that the overlay points into.
ColumnLayout {
    readonly property var targets: replica.targets

    spacing: 14

    Label {
        text: qsTr("使い方")
        font.pixelSize: Style.title2
        font.bold: true
        color: Style.primary
    }
    MenuReplica {
        id: replica
        objectName: "menuReplica"
        Layout.alignment: Qt.AlignHCenter
    }
}
