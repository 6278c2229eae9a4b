import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// The warning shown while windows cannot be read or moved, with the way to the help page.
ColumnLayout {
    id: section

    // Set on a Wayland desktop this version cannot work with yet: its own warning.
    property string unsupportedDesktopText: ""
    // Set on GNOME: the extension's warning and the button that turns it on.
    property string extensionText: ""
    property string extensionAction: ""

    signal openSettings()

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            name: "exclamationmark.triangle.fill"
            color: Theme.orange
            size: 16
        }
        Text {
            Layout.fillWidth: true
            text: section.unsupportedDesktopText !== "" ? section.unsupportedDesktopText
                : section.extensionText !== "" ? section.extensionText
                : qsTr("EWMHに対応したウィンドウマネージャー（X11）が必要です")
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            color: Theme.orange
        }
    }
    Button {
        objectName: "openSettings"
        text: section.extensionAction !== "" ? section.extensionAction : qsTr("ヘルプを開く")
        font.family: Theme.fontFamily
        onClicked: section.openSettings()
    }
}
