import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.App

// The panel's behaviours on a model over the core's fakes.
TestCase {
    id: testCase
    name: "Menu"
    when: windowShown
    visible: true
    width: 300
    height: 900

    Component {
        id: panelWindow
        Window {
            id: panel
            property alias menu: content
            property var appModel
            width: 280
            height: 1200
            visible: true
            MenuContent {
                id: content
                appModel: panel.appModel
                updateSectionUrl: ""
            }
        }
    }

    function openPanel(names, shortcuts) {
        const model = fixtures.createModel(names, shortcuts || 0)
        const window = createTemporaryObject(panelWindow, testCase, { appModel: model })
        verify(window)
        waitForRendering(window.menu)
        return window
    }

    function find(window, name) {
        const item = findChild(window.menu, name)
        verify(item, "no item " + name)
        return item
    }

    function test_emptyListShowsTextAndNoScrollArea() {
        const window = openPanel([])
        verify(find(window, "emptyList").visible)
        verify(!find(window, "workspaceList").visible)
    }

    function test_typingClosesTheOverwriteQuestion() {
        const window = openPanel(["Desk"])
        const field = find(window, "nameField")
        field.forceActiveFocus()
        keyClick(Qt.Key_D); keyClick(Qt.Key_E); keyClick(Qt.Key_S); keyClick(Qt.Key_K)
        compare(window.menu.newName, "desk")
        mouseClick(find(window, "saveButton"))
        compare(window.menu.appModel.confirmingOverwrite, "Desk")
        verify(find(window, "overwritePanel").visible)
        compare(window.menu.newName, "desk") // the field keeps its text

        field.forceActiveFocus()
        keyClick(Qt.Key_X)
        verify(window.menu.appModel.confirmingOverwrite == null)
        tryCompare(find(window, "overwritePanel"), "visible", false)
    }

    function test_confirmingClearsTheFieldCancellingKeepsIt() {
        const window = openPanel(["Desk"])
        window.menu.newName = "desk"
        window.menu.save()
        mouseClick(find(window, "overwriteCancel"))
        compare(window.menu.newName, "desk")
        verify(window.menu.appModel.confirmingOverwrite == null)

        window.menu.save()
        mouseClick(find(window, "overwriteConfirm"))
        compare(window.menu.newName, "")
        compare(window.menu.appModel.status, "Desk: 3ウィンドウを保存")
    }

    function test_renameButtonDisabledForBlankText() {
        const window = openPanel(["Desk", "Home"])
        window.menu.appModel.beginHotKeyEdit("Desk")
        window.menu.beginRename("Desk")
        verify(window.menu.appModel.editingHotKey == null) // the editor closed
        const field = find(window, "renameField")
        compare(field.text, "Desk")
        const confirm = find(window, "renameConfirm")
        verify(confirm.enabled)

        field.selectAll()
        field.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(window.menu.renameText, " ")
        verify(!confirm.enabled)
        // Return submits anyway; the model closes the field for an invalid name.
        keyClick(Qt.Key_Return)
        verify(window.menu.appModel.renaming == null)
        compare(window.menu.appModel.workspaces[0].name, "Desk")
    }

    function test_previewTogglesAndMoves() {
        const window = openPanel(["Desk", "Home"])
        const model = window.menu.appModel
        model.showPreview("Desk")
        waitForRendering(window.menu)
        verify(findChild(window.menu, "previewApply"))
        model.showPreview("Desk")
        verify(model.previewing == null)
        model.showPreview("Desk")
        model.showPreview("Home")
        compare(model.previewing.name, "Home")
    }

    function test_applyFromPreviewClosesIt() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        model.showPreview("Desk")
        waitForRendering(window.menu)
        mouseClick(find(window, "previewApply"))
        verify(model.previewing == null)
        compare(model.status, "Desk: 0ウィンドウを移動（残りは配置済み）")

        model.showPreview("Desk")
        waitForRendering(window.menu)
        mouseClick(find(window, "applyRow"))
        verify(model.previewing != null) // applying from the row keeps it open
    }

    function test_listHeightCappedThenRaised() {
        const names = []
        for (let i = 0; i < 20; ++i)
            names.push("Layout " + i)
        const window = openPanel(names)
        const list = find(window, "workspaceList")
        tryCompare(list, "height", 240)
        verify(list.scrolls)
        compare(list.trailingPadding, 14)

        window.menu.appModel.showPreview("Layout 0")
        tryCompare(list, "height", 460)
        window.menu.appModel.closePreview()
        tryCompare(list, "height", 240)
        window.menu.beginRename("Layout 1")
        tryCompare(list, "height", 460)
    }

    function test_shortListTakesItsOwnHeight() {
        const window = openPanel(["Desk", "Home"])
        const list = find(window, "workspaceList")
        const content = findChild(list, "scrolledContent")
        tryVerify(() => content.height > 20)
        tryCompare(list, "height", content.height)
        verify(!list.scrolls)
        compare(list.trailingPadding, 0)
    }

    function test_switchExplanationsCloseWhenPanelHides() {
        const window = openPanel(["Desk"])
        window.menu.toggleInfo("autoApply")
        window.menu.toggleInfo("crossDesktop")
        verify(findChild(find(window, "autoApplySwitch"), "explanation").visible)
        window.menu.appModel.showPreview("Desk")

        window.visible = false
        compare(window.menu.openInfo.length, 0)
        verify(window.menu.appModel.previewing == null)
        window.visible = true
        waitForRendering(window.menu)
        verify(!findChild(find(window, "autoApplySwitch"), "explanation").visible)
    }

    function test_scopeLineFollowsTheSwitch() {
        const window = openPanel(["Desk"])
        const line = find(window, "scopeLine")
        compare(line.value, "オフ: 今のデスクトップのウィンドウだけを保存・適用します")
        window.menu.appModel.crossDesktop = true
        compare(line.value, "オン: 保存したアプリのウィンドウを、他のデスクトップからも今のデスクトップへ集めます")
        window.menu.appModel.crossDesktop = false
    }

    function test_permissionWarningComesAndGoes() {
        const window = openPanel(["Desk"])
        const section = find(window, "permissionSection")
        verify(!section.visible)
        fixtures.setPermissionMissing(true)
        verify(section.visible)
        fixtures.setPermissionMissing(false)
        verify(!section.visible)
    }

    function test_shortcutEditorAssignsThroughTheModel() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        model.beginHotKeyEdit("Desk")
        waitForRendering(window.menu)
        const recorder = findChild(window.menu, "recorder")
        verify(recorder)
        recorder.forceActiveFocus()
        keyClick(Qt.Key_A, Qt.ControlModifier)
        tryVerify(() => model.editingHotKey == null, 2000)
        compare(model.workspaces[0].shortcut, "Ctrl+A")
    }
}
