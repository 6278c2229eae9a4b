import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.FirstRun

// The two update controls of the menu panel. `settings` has `automaticChecks` (read and write)
// and `checkNow()`; `closeMenu` is called before a manual check starts.
ColumnLayout {
    id: section

    required property var settings
    property var closeMenu: function() {}

    spacing: 6

    Switch {
        objectName: "automaticChecksSwitch"
        Layout.fillWidth: true
        text: qsTr("更新を自動で確認する")
        font.family: "Noto Sans CJK JP"
        checked: section.settings ? section.settings.automaticChecks : false
        onToggled: section.settings.automaticChecks = checked
    }

    Button {
        objectName: "checkNowButton"
        text: qsTr("今すぐ更新を確認")
        font.family: "Noto Sans CJK JP"
        onClicked: {
            section.closeMenu()
            section.settings.checkNow()
        }
    }
}
