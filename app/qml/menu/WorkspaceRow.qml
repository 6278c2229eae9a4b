import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// One saved layout: the whole row applies it; the "…" menu previews, applies starting the missing
// applications (once, or every time), places the windows that open later, overwrites, renames, sets
// the shortcut and deletes.
RowLayout {
    id: row

    required property string name
    required property string shortcut
    // Whether every apply of this layout also starts its missing applications.
    property bool launchMissingApps: false
    // Whether windows of its applications that open later go to their places.
    property bool placeOpeningWindows: false
    // Whether this layout is the one applied automatically for its displays.
    property bool autoApplyChoice: false
    // Called with the layout's name when "名前を変更…" is chosen.
    property var onRenameChosen: function(name) {}
    required property var appModel

    spacing: 6

    AbstractButton {
        id: applyButton
        objectName: "applyRow"
        Layout.fillWidth: true
        topPadding: 2
        bottomPadding: 2
        hoverEnabled: true
        background: Rectangle {
            radius: 4
            color: applyButton.hovered ? Theme.cardFill : "transparent"
        }
        // A name cut short is shown whole on hover.
        ToolTip {
            objectName: "nameTip"
            visible: applyButton.hovered && nameLabel.truncated
            delay: 500
            text: row.name
        }
        contentItem: RowLayout {
            spacing: 6

            // Only the name gives way when the row is short of room: the shortcut, the gap and
            // the pill keep their widths, so the pill never runs into the "…" button.
            Text {
                id: nameLabel
                objectName: "nameLabel"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                // Whole pixels: the layout rounds, and a fraction short would elide a short name.
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.ceil(implicitWidth)
                text: row.name
                textFormat: Text.PlainText
                // Beside a shortcut a short name would be cut to a few letters on one line; it
                // takes a second line instead, and only then gives way.
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                color: Theme.primary
            }
            Text {
                id: shortcutLabel
                Layout.minimumWidth: implicitWidth
                visible: row.shortcut.length > 0
                text: row.shortcut
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                color: Theme.secondary
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }
            ApplyPill {
                id: pill
                objectName: "applyPill"
                Layout.minimumWidth: implicitWidth
            }
        }
        onClicked: row.appModel.apply(row.name)
        // The button's label is drawn by its parts; screen readers get one name for the row.
        Accessible.name: qsTr("%1 を適用").arg(row.name)
    }

    ToolButton {
        id: moreButton
        objectName: "moreButton"
        padding: 2
        flat: true
        display: AbstractButton.IconOnly
        Accessible.name: qsTr("%1 のその他の操作").arg(row.name)
        contentItem: SymbolIcon {
            name: "ellipsis.circle"
            size: 16
        }
        onClicked: {
            // Asked when the menu opens: whether other layouts share this one's displays.
            rowMenu.sharesDisplays = row.appModel.sharesDisplays(row.name)
            rowMenu.popup(moreButton, 0, moreButton.height)
        }
        readonly property alias menu: rowMenu

        Menu {
            id: rowMenu
            objectName: "rowMenu"
            font.family: Theme.fontFamily
            property bool sharesDisplays: false

            PanelMenuItem {
                objectName: "previewItem"
                text: qsTr("プレビュー")
                onTriggered: row.appModel.preview.toggle(row.name)
            }
            PanelMenuItem {
                objectName: "overwriteItem"
                text: qsTr("現在の配置で上書き")
                onTriggered: row.appModel.overwrite(row.name)
            }
            PanelMenuItem {
                objectName: "renameItem"
                text: qsTr("名前を変更…")
                onTriggered: row.onRenameChosen(row.name)
            }
            PanelMenuItem {
                objectName: "shortcutItem"
                text: qsTr("ショートカットを設定…")
                onTriggered: row.appModel.shortcutEditing.begin(row.name)
            }
            MenuSeparator {}
            PanelMenuItem {
                objectName: "applyLaunchingItem"
                text: qsTr("足りないアプリも起動して適用")
                onTriggered: row.appModel.applyLaunching(row.name)
            }
            PanelMenuItem {
                objectName: "launchAlwaysItem"
                text: qsTr("適用するたびに足りないアプリも起動")
                checkable: true
                checked: row.launchMissingApps
                onTriggered: row.appModel.setLaunchMissingApps(row.name, checked)
            }
            PanelMenuItem {
                objectName: "placeOpeningItem"
                text: qsTr("開いたウィンドウも配置する")
                checkable: true
                checked: row.placeOpeningWindows
                onTriggered: row.appModel.setPlaceOpeningWindows(row.name, checked)
            }
            // A choice only where several layouts were saved for the same displays.
            PanelMenuItem {
                objectName: "autoApplyChoiceItem"
                text: qsTr("この組み合わせで自動適用")
                enabled: rowMenu.sharesDisplays || row.autoApplyChoice
                checkable: true
                checked: row.autoApplyChoice
                onTriggered: row.appModel.setAutoApplyChoice(row.name, checked)
            }
            MenuSeparator {}
            PanelMenuItem {
                objectName: "deleteItem"
                text: qsTr("削除")
                onTriggered: row.appModel.deleteWorkspace(row.name)
            }
        }
    }
}
