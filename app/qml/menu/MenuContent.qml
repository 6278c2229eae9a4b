import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// The tray panel: the saved layouts with their actions, saving under a new name, the two
// switches, the update section, the status line, the introduction and quit.
Item {
    id: menu

    required property var appModel
    // The new-layout name; owned by the application so it survives closing the panel.
    property string newName
    // Closed again each time the panel is hidden: "autoApply", "notifyAutoApply", "crossDesktop",
    // "autostart".
    property var openInfo: []
    property string renameText
    // The update section of the first-run module; nothing is shown when it cannot be loaded.
    property url updateSectionUrl: "qrc:/qt/qml/Vantrel/Updates/UpdateSection.qml"

    // The height the whole panel may take; the list takes at most half of a short screen, so
    // that the rest of the panel stays in reach.
    property real panelMaxHeight: Infinity
    readonly property real listMaxHeight: Math.min((appModel.preview.workspace || appModel.renaming.workspace) ? 460 : 240,
                                                   Math.max(120, panelMaxHeight / 2))

    implicitWidth: Theme.panelWidth
    implicitHeight: column.implicitHeight + 20
    width: Theme.panelWidth

    onNewNameChanged: if (appModel) appModel.overwriteQuestion.cancel()
    onAppModelChanged: installCloseMenu()

    // What the panel says last, at its foot: the status line, or the undo offer of a delete.
    readonly property Item statusItem: undoDelete.visible ? undoDelete : statusLine

    // The window the panel lives in; the model's closeMenu hides it.
    property var hostWindow: null
    function installCloseMenu() {
        if (appModel && hostWindow)
            appModel.installCloseMenu(hostWindow)
    }

    function infoOpen(id) { return openInfo.indexOf(id) >= 0 }
    function toggleInfo(id) {
        openInfo = infoOpen(id) ? openInfo.filter(entry => entry !== id) : openInfo.concat([id])
    }
    function beginRename(name) {
        renameText = name
        appModel.renaming.begin(name)
    }
    function save() {
        if (appModel.requestSave(newName))
            newName = ""
    }
    function submitName() {
        if (appModel.overwriteQuestion.name != null)
            confirmOverwrite()
        else
            save()
    }
    function confirmOverwrite() {
        appModel.overwriteQuestion.confirm()
        newName = ""
    }

    OnWindowHidden {
        onHidden: {
            menu.openInfo = []
            menu.appModel.menuDidClose()
        }
        onWindowFound: window => {
            menu.hostWindow = window
            menu.installCloseMenu()
        }
    }

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: menu.width - 20
        spacing: 6

        SafeText {
            objectName: "usageHint"
            Layout.fillWidth: true
            value: qsTr("使い方: 配置を整えて保存 → 崩れたら「適用」で元に戻します")
            font.pixelSize: Theme.captionSize
            color: Theme.secondary
        }

        Divider {}

        PermissionSection {
            objectName: "permissionSection"
            visible: menu.appModel.permission.needsAccessibility
            unsupportedDesktopText: menu.appModel.permission.unsupportedDesktopText
            extensionText: menu.appModel.permission.extensionText
            extensionAction: menu.appModel.permission.extensionAction
            Layout.fillWidth: true
            onOpenSettings: menu.appModel.permission.openSettings()
        }
        Divider { visible: menu.appModel.permission.needsAccessibility }

        Text {
            objectName: "emptyList"
            visible: menu.appModel.workspaceRows.count === 0
            Layout.fillWidth: true
            text: qsTr("保存した配置はまだありません")
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            color: Theme.secondary
        }

        CappedListView {
            id: list
            objectName: "workspaceList"
            visible: menu.appModel.workspaceRows.count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            maxHeight: menu.listMaxHeight
            model: menu.appModel.workspaceRows

            delegate: Column {
                id: group
                required property string name
                required property string shortcut
                required property bool launchMissingApps
                required property bool placeOpeningWindows
                required property bool autoApplyChoice
                width: list.rowWidth
                spacing: 0

                WorkspaceRow {
                    width: group.width
                    appModel: menu.appModel
                    name: group.name
                    shortcut: group.shortcut
                    launchMissingApps: group.launchMissingApps
                    placeOpeningWindows: group.placeOpeningWindows
                    autoApplyChoice: group.autoApplyChoice
                    onRenameChosen: name => menu.beginRename(name)
                }
                // An inactive Loader keeps the height of what it showed; hidden, the column
                // leaves no gap for it.
                Loader {
                    width: group.width
                    active: !!menu.appModel.renaming.workspace && menu.appModel.renaming.workspace.name === group.name
                    visible: active
                    sourceComponent: RenamePanel {
                        name: group.name
                        text: menu.renameText
                        onTextEdited: text => menu.renameText = text
                        onSubmitted: menu.appModel.renaming.rename(group.name, menu.renameText)
                        onCancelled: menu.appModel.renaming.close()
                    }
                }
                Loader {
                    width: group.width
                    active: !!menu.appModel.preview.workspace && menu.appModel.preview.workspace.name === group.name
                    visible: active
                    sourceComponent: PreviewView {
                        objectName: "previewView"
                        name: group.name
                        // Computed again when the displays change while it is open.
                        displays: {
                            menu.appModel.displayRevision
                            return menu.appModel.preview.displays(group.name)
                        }
                        onApplyClicked: {
                            menu.appModel.apply(group.name)
                            menu.appModel.preview.close()
                        }
                        onCloseClicked: menu.appModel.preview.close()
                    }
                }
            }
        }

        Loader {
            objectName: "hotKeyEditor"
            Layout.fillWidth: true
            active: !!menu.appModel.shortcutEditing.workspace
            visible: active
            sourceComponent: HotKeyEditorCard {
                name: menu.appModel.shortcutEditing.workspace.name
                takenBy: menu.appModel.shortcutEditing.takenBy
                hasHotKey: menu.appModel.shortcutEditing.workspace.hasHotKey
                assign: (keyCode, modifiers) => menu.appModel.shortcutEditing.assign(menu.appModel.shortcutEditing.workspace.name, keyCode, modifiers)
                clear: () => menu.appModel.shortcutEditing.clear(menu.appModel.shortcutEditing.workspace.name)
                onCancelled: menu.appModel.shortcutEditing.close()
            }
        }

        Divider {}

        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            // Opening the panel to save: the name can be typed at once.
            focus: true
            placeholderText: qsTr("新しい配置の名前")
            // A screen reader names the empty field by what it asks for.
            Accessible.name: placeholderText
            font.family: Theme.fontFamily
            text: menu.newName
            onTextEdited: menu.newName = text
            // Taken here rather than in onAccepted, so that the key does not travel on to the
            // menu and confirm a question the save has just opened.
            Keys.onReturnPressed: menu.submitName()
            Keys.onEnterPressed: menu.submitName()
        }

        Button {
            objectName: "saveButton"
            text: qsTr("現在の配置を保存")
            font.family: Theme.fontFamily
            onClicked: menu.save()
        }

        OverwritePanel {
            objectName: "overwritePanel"
            visible: menu.appModel.overwriteQuestion.name != null
            Layout.fillWidth: true
            name: menu.appModel.overwriteQuestion.name != null ? menu.appModel.overwriteQuestion.name : ""
            onConfirmed: menu.confirmOverwrite()
            onCancelled: menu.appModel.overwriteQuestion.cancel()
        }

        InfoSwitch {
            objectName: "autoApplySwitch"
            Layout.fillWidth: true
            label: qsTr("ディスプレイをつないだ・外したとき、配置を自動で戻す")
            explanation: qsTr("外部ディスプレイをつないだり外したり、スリープから復帰したりしたとき、その時のディスプレイの組み合わせで保存した配置があれば、自動で適用します。")
            checked: menu.appModel.autoApply
            infoOpen: menu.infoOpen("autoApply")
            onToggled: checked => menu.appModel.autoApply = checked
            onInfoToggled: menu.toggleInfo("autoApply")
        }

        InfoSwitch {
            objectName: "notifyAutoApplySwitch"
            Layout.fillWidth: true
            label: qsTr("自動で適用したときに通知する")
            explanation: qsTr("ディスプレイの変化やスリープからの復帰で配置を自動で適用したとき、どの配置で何ウィンドウを動かしたかをデスクトップの通知で知らせます。通知の「元に戻す」で、動かす前の位置に戻せます。")
            checked: menu.appModel.notifyAutoApply
            infoOpen: menu.infoOpen("notifyAutoApply")
            onToggled: checked => menu.appModel.notifyAutoApply = checked
            onInfoToggled: menu.toggleInfo("notifyAutoApply")
        }

        InfoSwitch {
            objectName: "crossDesktopSwitch"
            Layout.fillWidth: true
            label: qsTr("デスクトップをまたいで適用する")
            explanation: qsTr("仮想デスクトップで複数のデスクトップ（ワークスペース）を使っている方向けの設定です。オンにすると、適用時に、他のデスクトップにあるウィンドウも今のデスクトップへ集めて並べます。デスクトップを1つしか使っていない場合は、オフのままで問題ありません。")
            checked: menu.appModel.crossDesktop
            infoOpen: menu.infoOpen("crossDesktop")
            onToggled: checked => menu.appModel.crossDesktop = checked
            onInfoToggled: menu.toggleInfo("crossDesktop")
        }

        SafeText {
            objectName: "scopeLine"
            Layout.fillWidth: true
            value: menu.appModel.crossDesktop
                ? qsTr("オン: 保存したアプリのウィンドウを、他のデスクトップからも今のデスクトップへ集めます")
                : qsTr("オフ: 今のデスクトップのウィンドウだけを保存・適用します")
            font.pixelSize: Theme.captionSize
            color: Theme.secondary
        }

        InfoSwitch {
            objectName: "autostartSwitch"
            visible: !!menu.appModel.autostart
            Layout.fillWidth: true
            label: qsTr("ログイン時に起動")
            explanation: qsTr("ログインしたときに Layout Vantrel を自動で起動します。起動していないあいだは、ディスプレイをつないだ・外したときの自動の復元やショートカットは働きません。")
            checked: !!menu.appModel.autostart && menu.appModel.autostart.enabled
            infoOpen: menu.infoOpen("autostart")
            onToggled: checked => menu.appModel.autostart.enabled = checked
            onInfoToggled: menu.toggleInfo("autostart")
        }

        Divider { visible: updateSection.status === Loader.Ready }

        Loader {
            id: updateSection
            objectName: "updateSection"
            Layout.fillWidth: true
            visible: status === Loader.Ready
            Component.onCompleted: {
                if (menu.updateSectionUrl.toString().length > 0 && menu.appModel.updates)
                    setSource(menu.updateSectionUrl, {
                        settings: menu.appModel.updates,
                        closeMenu: function() { menu.appModel.requestClose() }
                    })
            }
        }

        Divider { visible: menu.appModel.status.length > 0 || menu.appModel.deletion.available }
        // The status line; after an apply that moved windows, with the way back beside it.
        RowLayout {
            id: statusLine
            visible: menu.appModel.status.length > 0
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "statusLine"
                Layout.fillWidth: true
                text: menu.appModel.status
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
                color: Theme.primary
            }
            Button {
                objectName: "undoApplyButton"
                visible: menu.appModel.applyUndo.available
                text: qsTr("元に戻す")
                font.family: Theme.fontFamily
                onClicked: menu.appModel.applyUndo.undo()
            }
        }
        // For a few seconds after a delete: the way back.
        RowLayout {
            id: undoDelete
            objectName: "undoDelete"
            visible: menu.appModel.deletion.available
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: qsTr("「", "deletion note") + menu.appModel.deletion.name + TextRules.wordSafe(qsTr("」を削除しました"))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
                color: Theme.primary
            }
            Button {
                objectName: "undoDeleteButton"
                text: qsTr("元に戻す")
                font.family: Theme.fontFamily
                onClicked: menu.appModel.deletion.undo()
            }
        }

        Divider {}

        Button {
            objectName: "introductionButton"
            text: qsTr("はじめに（使い方）を見る")
            font.family: Theme.fontFamily
            onClicked: menu.appModel.showIntroduction()
        }
        Button {
            objectName: "quitButton"
            text: qsTr("終了")
            font.family: Theme.fontFamily
            onClicked: menu.appModel.quit()
        }
    }

    // Return and Escape go to the panel that has the focus first: the rename field, the preview
    // and the shortcut recorder take them for themselves. What reaches the menu belongs to the
    // overwrite question while it is open: "上書きする" is its default action wherever else the
    // focus is, and Escape cancels it; without the question Escape goes on and closes the panel.
    Keys.onReturnPressed: event => menu.confirmOpenQuestion(event)
    Keys.onEnterPressed: event => menu.confirmOpenQuestion(event)
    Keys.onEscapePressed: event => {
        event.accepted = menu.appModel.overwriteQuestion.name != null
        if (event.accepted)
            menu.appModel.overwriteQuestion.cancel()
    }
    function confirmOpenQuestion(event) {
        event.accepted = menu.appModel.overwriteQuestion.name != null
        if (event.accepted)
            menu.confirmOverwrite()
    }

    Shortcut {
        sequences: [StandardKey.Quit]
        context: Qt.WindowShortcut
        onActivated: menu.appModel.quit()
    }
}
