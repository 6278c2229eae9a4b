import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Updates

// The two update controls of the menu panel. `settings` has `automaticChecks` (read and write),
// `hasUpdateSource` and `checkNow()`; `closeMenu` is called before a manual check starts. A build
// without an update source shows both controls switched off and says why.
ColumnLayout {
    id: section

    required property var settings
    property var closeMenu: function() {}
    readonly property bool hasUpdateSource: !!settings && settings.hasUpdateSource !== false

    spacing: 6

    Switch {
        objectName: "automaticChecksSwitch"
        Layout.fillWidth: true
        enabled: section.hasUpdateSource
        text: qsTr("更新を自動で確認する")
        font.family: "Noto Sans CJK JP"
        checked: section.hasUpdateSource && section.settings.automaticChecks
        onToggled: section.settings.automaticChecks = checked
    }

    Button {
        objectName: "checkNowButton"
        enabled: section.hasUpdateSource
        text: qsTr("今すぐ更新を確認")
        font.family: "Noto Sans CJK JP"
        onClicked: {
            section.closeMenu()
            section.settings.checkNow()
        }
    }

    Label {
        objectName: "noUpdateSource"
        visible: !section.hasUpdateSource
        Layout.fillWidth: true
        text: WordSafeText.wordSafe(qsTr("このビルドには更新の確認先が設定されていないため、更新は確認できません。"))
        // Screen readers get the sentence without the word joiners.
        Accessible.name: qsTr("このビルドには更新の確認先が設定されていないため、更新は確認できません。")
        font.family: "Noto Sans CJK JP"
        font.pixelSize: Style.callout
        wrapMode: Text.Wrap
        color: Style.secondary
    }
}
