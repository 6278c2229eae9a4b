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

    Component {
        id: rootWindow
        Window {
            id: host
            property alias root: panelRoot
            property var appModel
            property real maxHeight: Infinity
            width: 280
            height: 1600
            visible: true
            PanelRoot {
                id: panelRoot
                appModel: host.appModel
                maxHeight: host.maxHeight
                menu.updateSectionUrl: ""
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

    // Every item named `name` under `parent`, in the order of the visual tree.
    function findAll(parent, name) {
        let found = []
        for (let i = 0; i < parent.children.length; ++i) {
            const child = parent.children[i]
            if (child.objectName === name)
                found.push(child)
            found = found.concat(findAll(child, name))
        }
        return found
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
        compare(window.menu.appModel.overwriteQuestion.name, "Desk")
        verify(find(window, "overwritePanel").visible)
        compare(window.menu.newName, "desk") // the field keeps its text

        field.forceActiveFocus()
        keyClick(Qt.Key_X)
        verify(window.menu.appModel.overwriteQuestion.name == null)
        tryCompare(find(window, "overwritePanel"), "visible", false)
    }

    function test_confirmingClearsTheFieldCancellingKeepsIt() {
        const window = openPanel(["Desk"])
        window.menu.newName = "desk"
        window.menu.save()
        mouseClick(find(window, "overwriteCancel"))
        compare(window.menu.newName, "desk")
        verify(window.menu.appModel.overwriteQuestion.name == null)

        window.menu.save()
        mouseClick(find(window, "overwriteConfirm"))
        compare(window.menu.newName, "")
        compare(window.menu.appModel.status, "Desk: 3ウィンドウを保存")
    }

    function test_renameButtonDisabledForBlankText() {
        const window = openPanel(["Desk", "Home"])
        window.menu.appModel.shortcutEditing.begin("Desk")
        window.menu.beginRename("Desk")
        verify(window.menu.appModel.shortcutEditing.workspace == null) // the editor closed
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
        verify(window.menu.appModel.renaming.workspace == null)
        compare(window.menu.appModel.workspaces[0].name, "Desk")
    }

    function test_previewTogglesAndMoves() {
        const window = openPanel(["Desk", "Home"])
        const model = window.menu.appModel
        model.preview.toggle("Desk")
        waitForRendering(window.menu)
        verify(findChild(window.menu, "previewApply"))
        model.preview.toggle("Desk")
        verify(model.preview.workspace == null)
        model.preview.toggle("Desk")
        model.preview.toggle("Home")
        compare(model.preview.workspace.name, "Home")
    }

    function test_applyFromPreviewClosesIt() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        model.preview.toggle("Desk")
        waitForRendering(window.menu)
        mouseClick(find(window, "previewApply"))
        verify(model.preview.workspace == null)
        compare(model.status, "Desk: 0ウィンドウを移動（3ウィンドウは配置済み）")

        model.preview.toggle("Desk")
        waitForRendering(window.menu)
        mouseClick(find(window, "applyRow"))
        verify(model.preview.workspace != null) // applying from the row keeps it open
    }

    function rowMenuItem(window, name) {
        return rowMenuItemOf(find(window, "applyRow"), name)
    }

    // The entry `name` of the "…" menu of the row whose apply button is `row`.
    function rowMenuItemOf(row, name) {
        const menu = findChild(row.parent, "rowMenu")
        verify(menu, "no row menu")
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === name)
                return menu.itemAt(i)
        }
        fail("no menu item " + name)
    }

    function test_launchSwitchOfARowIsRemembered() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        const always = rowMenuItem(window, "launchAlwaysItem")
        verify(!always.checked)
        always.toggle() // what a click on a checkable item does before it is triggered
        always.triggered()
        compare(model.workspaces[0].launchMissingApps, true)
        verify(rowMenuItem(window, "launchAlwaysItem").checked)
        compare(rowMenuItem(window, "applyLaunchingItem").text, "足りないアプリも起動して適用")
    }

    // A change reaches only the rows it touched: the other rows' items stay as they were, and a
    // long list has items only for the rows in view and a screenful around them.
    function test_changeKeepsTheOtherRows() {
        const names = []
        for (let i = 0; i < 300; ++i)
            names.push("Layout " + i)
        const window = openPanel(names)
        const model = window.menu.appModel
        const rowsBefore = findAll(window.menu, "applyRow")
        verify(rowsBefore.length > 0 && rowsBefore.length < 60, rowsBefore.length + " rows made")
        const first = rowsBefore[0]
        const second = rowsBefore[1]

        model.setLaunchMissingApps("Layout 1", true)
        verify(rowMenuItemOf(second, "launchAlwaysItem").checked)
        model.deleteWorkspace("Layout 0")
        verify(model.requestSave("Layout new"))
        waitForRendering(window.menu)

        const rowsAfter = findAll(window.menu, "applyRow")
        verify(rowsAfter.indexOf(first) < 0, "the deleted row is gone")
        verify(rowsAfter.indexOf(second) >= 0, "the changed row kept its item")
        for (let i = 2; i < rowsBefore.length; ++i)
            verify(rowsAfter.indexOf(rowsBefore[i]) >= 0, "row " + i + " kept its item")
        compare(model.workspaceRows.count, 300)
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

        window.menu.appModel.preview.toggle("Layout 0")
        tryCompare(list, "height", 460)
        window.menu.appModel.preview.close()
        tryCompare(list, "height", 240)
        window.menu.beginRename("Layout 1")
        tryCompare(list, "height", 460)
    }

    function test_shortListTakesItsOwnHeight() {
        const window = openPanel(["Desk", "Home"])
        const list = find(window, "workspaceList")
        tryVerify(() => list.contentHeight > 20)
        tryCompare(list, "height", list.contentHeight)
        verify(!list.scrolls)
        compare(list.trailingPadding, 0)
    }

    function test_switchExplanationsCloseWhenPanelHides() {
        const window = openPanel(["Desk"])
        window.menu.toggleInfo("autoApply")
        window.menu.toggleInfo("crossDesktop")
        verify(findChild(find(window, "autoApplySwitch"), "explanation").visible)
        window.menu.appModel.preview.toggle("Desk")

        window.visible = false
        compare(window.menu.openInfo.length, 0)
        verify(window.menu.appModel.preview.workspace == null)
        window.visible = true
        waitForRendering(window.menu)
        verify(!findChild(find(window, "autoApplySwitch"), "explanation").visible)
    }

    function test_autostartSwitchWritesTheLoginEntry() {
        const window = openPanel([])
        const block = find(window, "autostartSwitch")
        verify(block.visible)
        const toggle = findChild(block, "toggle")
        compare(toggle.text, "ログイン時に起動")
        verify(!toggle.checked)
        compare(fixtures.autostartEntry(), "")

        mouseClick(toggle)
        verify(window.appModel.autostart.enabled)
        const entry = fixtures.autostartEntry()
        verify(entry.indexOf("\nExec=/usr/bin/layout-vantrel\n") >= 0, entry)
        verify(entry.indexOf("Name[ja]=") >= 0, entry)
        verify(toggle.checked)

        mouseClick(toggle)
        verify(!window.appModel.autostart.enabled)
        compare(fixtures.autostartEntry(), "")
        verify(!toggle.checked)

        // Turned on elsewhere (the end of onboarding): the switch follows.
        window.appModel.autostart.enabled = true
        verify(toggle.checked)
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
        model.shortcutEditing.begin("Desk")
        waitForRendering(window.menu)
        const recorder = findChild(window.menu, "recorder")
        verify(recorder)
        recorder.forceActiveFocus()
        keyClick(Qt.Key_A, Qt.ControlModifier)
        tryVerify(() => model.shortcutEditing.workspace == null, 2000)
        compare(model.workspaces[0].shortcut, "Ctrl+A")
    }

    function test_closedPanelsLeaveNoGap() {
        const window = openPanel(["Desk", "Home", "Work"])
        const model = window.menu.appModel
        const list = find(window, "workspaceList")
        tryVerify(() => list.contentHeight > 20)
        const rowsOnly = list.contentHeight

        model.preview.toggle("Desk")
        tryVerify(() => list.contentHeight > rowsOnly + 100)
        model.preview.close()
        tryCompare(list, "contentHeight", rowsOnly)

        window.menu.beginRename("Home")
        tryVerify(() => list.contentHeight > rowsOnly + 40)
        model.renaming.close()
        tryCompare(list, "contentHeight", rowsOnly)
        tryCompare(find(window, "workspaceList"), "height", rowsOnly)
    }

    // The panel's height against a 1366×768 screen (742 free under a 24-pixel tray and the gap
    // to the icon) and the same screen at scale 2; without a limit it takes its content's height.
    function test_panelFitsTheScreenAndEverythingStaysReachable() {
        const cases = [
            { tag: "1366x768", maxHeight: 742 },
            { tag: "1366x768 at scale 2", maxHeight: 370 },
        ]
        for (const c of cases) {
            const model = fixtures.createModel(["Desk", "Home", "Work"])
            fixtures.useTwoDisplays()
            const window = createTemporaryObject(rootWindow, testCase, { appModel: model, maxHeight: c.maxHeight })
            const root = window.root
            model.preview.toggle("Desk")
            root.menu.toggleInfo("autoApply")
            root.menu.toggleInfo("crossDesktop")
            waitForRendering(root)
            tryVerify(() => root.menu.implicitHeight > c.maxHeight, 2000, c.tag + ": the content is taller")
            compare(root.height, c.maxHeight, c.tag)
            verify(root.scrolls, c.tag)

            // Scrolled to its end, "終了" is inside the panel.
            const scroll = findChild(root, "panelScroll")
            scroll.contentY = scroll.contentHeight - scroll.height
            const quit = findChild(root.menu, "quitButton")
            const at = quit.mapToItem(root, 0, 0)
            verify(at.y >= 0 && at.y + quit.height <= root.height, c.tag + ": quit at " + at.y)
            // The list leaves room for the rest of the panel.
            verify(findChild(root.menu, "workspaceList").height <= c.maxHeight / 2, c.tag)

            // The item that takes the focus is scrolled into view.
            scroll.contentY = 0
            quit.forceActiveFocus()
            const focusedAt = quit.mapToItem(root, 0, 0)
            verify(focusedAt.y >= 0 && focusedAt.y + quit.height <= root.height, c.tag + ": focused at " + focusedAt.y)
        }

        const model = fixtures.createModel(["Desk"])
        const window = createTemporaryObject(rootWindow, testCase, { appModel: model })
        waitForRendering(window.root)
        compare(window.root.height, window.root.menu.implicitHeight)
        verify(!window.root.scrolls)
    }

    function test_returnConfirmsTheOverwriteWhereverTheFocusIs() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        const field = find(window, "nameField")
        field.forceActiveFocus()
        keyClick(Qt.Key_D); keyClick(Qt.Key_E); keyClick(Qt.Key_S); keyClick(Qt.Key_K)
        const save = find(window, "saveButton")
        mouseClick(save)
        compare(model.overwriteQuestion.name, "Desk")
        verify(save.activeFocus, "the click moved the focus to the button")

        keyClick(Qt.Key_Return)
        verify(model.overwriteQuestion.name == null)
        compare(model.status, "Desk: 3ウィンドウを保存")
        compare(window.menu.newName, "")

        // Without the question Return on the button does nothing.
        save.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(model.status, "Desk: 3ウィンドウを保存")
    }

    // On 1366×768 at scale 2 the status line and the undo offer sit below the panel's fold: a
    // save or a delete scrolls them into view.
    function test_statusAndUndoOfferScrollIntoView() {
        const model = fixtures.createModel(["Desk", "Home", "Work"])
        const window = createTemporaryObject(rootWindow, testCase, { appModel: model, maxHeight: 370 })
        const root = window.root
        waitForRendering(root)
        verify(root.scrolls)
        const scroll = findChild(root, "panelScroll")
        const inView = item => {
            const at = item.mapToItem(root, 0, 0)
            return item.visible && at.y >= 0 && at.y + item.height <= root.height
        }

        scroll.contentY = 0
        verify(model.requestSave("Fresh"))
        const status = findChild(root.menu, "statusLine")
        tryVerify(() => inView(status), 2000, "the saved status is out of view")

        scroll.contentY = 0
        model.deleteWorkspace("Home")
        const offer = findChild(root.menu, "undoDelete")
        tryVerify(() => inView(offer), 2000, "the undo offer is out of view")
    }

    // The row's "…" menu stays inside the 280-point panel and shows every entry whole.
    function test_rowMenuFitsThePanelAndCutsNoEntry() {
        const window = openPanel(["Desk"])
        const more = find(window, "moreButton")
        mouseClick(more)
        const menu = more.menu
        tryVerify(() => menu.opened)
        const topLeft = menu.contentItem.mapToItem(window.contentItem, 0, 0)
        verify(topLeft.x >= 0 && topLeft.x + menu.contentItem.width <= window.width,
               "the menu runs from " + topLeft.x + " to " + (topLeft.x + menu.contentItem.width))
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (!item.text)
                continue
            verify(!item.contentItem.truncated, item.text)
            verify(item.contentItem.contentWidth <= item.contentItem.width - item.contentItem.leftPadding + 0.5,
                   item.text + ": " + item.contentItem.contentWidth + " in " + item.contentItem.width)
        }
        menu.close()
    }

    // What a screen reader says for the controls that show only a symbol or a drawn label.
    function test_controlsHaveNamesThatSayWhatTheyDo() {
        const window = openPanel(["Desk", "Home"])
        const rows = findAll(window.menu, "applyRow")
        const more = findAll(window.menu, "moreButton")
        compare(rows.map(r => r.Accessible.name), ["Desk を適用", "Home を適用"])
        compare(more.map(m => m.Accessible.name), ["Desk のその他の操作", "Home のその他の操作"])
        const info = findChild(find(window, "crossDesktopSwitch"), "infoButton")
        compare(info.Accessible.name, "「デスクトップをまたいで適用する」の説明")
        // The fields are named by what they ask for, without the word joiners of their headings.
        compare(find(window, "nameField").Accessible.name, "新しい配置の名前")
        window.menu.beginRename("Home")
        compare(find(window, "renameField").Accessible.name, "「Home」の新しい名前")
    }

    // WCAG's contrast ratio of two colours.
    function contrast(a, b) {
        const channel = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const [light, darker] = [luminance(a), luminance(b)].sort((x, y) => y - x)
        return (light + 0.05) / (darker + 0.05)
    }

    // The signal colours are used for warnings and notes in text: they keep 4.5:1 on the panel.
    function test_signalColoursReadAsText() {
        const window = openPanel(["Desk"])
        for (const name of ["orange", "green", "primary"]) {
            const ratio = contrast(Theme[name], Theme.background)
            verify(ratio >= 4.5, name + " is " + ratio.toFixed(2) + ":1 on the panel")
        }
    }

    // Keyboard focus shows on every control Tab reaches, as a ring that stands out 3:1 from the panel.
    function test_keyboardFocusShowsARingOnEveryControl() {
        const model = fixtures.createModel(["Desk", "Home"], 0)
        const host = createTemporaryObject(rootWindow, testCase, { appModel: model })
        verify(host)
        waitForRendering(host.root)
        host.requestActivate()
        tryVerify(() => host.active)
        const ring = host.root.focusRing
        verify(contrast(ring.border.color, Theme.background) >= 3,
               "the ring is " + contrast(ring.border.color, Theme.background).toFixed(2) + ":1 on the panel")
        verify(ring.border.width >= 2)

        const kinds = new Set()
        let first = null
        for (let step = 0; step < 40; ++step) {
            keyClick(Qt.Key_Tab)
            const item = host.activeFocusItem
            verify(item, "Tab left the panel")
            if (item === first)
                break
            first = first || item
            const kind = item.echoMode !== undefined ? "text field"
                       : item.checkable ? "switch" : item.objectName || "button"
            kinds.add(kind)
            verify(ring.visible, "no ring around " + kind + " " + item)
            compare(ring.parent, item, "the ring surrounds " + kind)
            verify(ring.width > item.width && ring.height > item.height, "the ring is drawn outside " + kind)
        }
        for (const kind of ["text field", "switch", "applyRow", "moreButton", "infoButton"])
            verify(kinds.has(kind), "Tab never reached a " + kind + ": " + Array.from(kinds).join(", "))
    }

    // The ring keeps 3:1 against the panel and its cards whatever highlight the desktop gives.
    function test_focusRingColourStandsOutOnLightAndDarkPanels() {
        const colour = name => Qt.darker(name, 1.0)
        const palettes = [
            { name: "Fusion", highlight: "#308cc6", panel: "#efefef", text: "#000000" },
            { name: "light, pale highlight", highlight: "#9ecbff", panel: "#ffffff", text: "#202020" },
            { name: "dark, deep highlight", highlight: "#15539e", panel: "#353535", text: "#eeeeec" },
            { name: "dark, bright highlight", highlight: "#3daee9", panel: "#31363b", text: "#eff0f1" },
            { name: "dark, black highlight", highlight: "#000000", panel: "#202020", text: "#ffffff" },
            { name: "light, white highlight", highlight: "#ffffff", panel: "#fafafa", text: "#000000" },
        ]
        for (const p of palettes) {
            const panel = colour(p.panel)
            const text = colour(p.text)
            const card = Qt.rgba(panel.r + (text.r - panel.r) * 0.07, panel.g + (text.g - panel.g) * 0.07,
                                 panel.b + (text.b - panel.b) * 0.07, 1)
            const ring = Theme.focusColour(colour(p.highlight), panel, text)
            verify(contrast(ring, panel) >= 3, p.name + ": " + contrast(ring, panel).toFixed(2) + ":1 on the panel")
            verify(contrast(ring, card) >= 3, p.name + ": " + contrast(ring, card).toFixed(2) + ":1 on a card")
        }
    }

    // Each panel's Return belongs to the panel that has the focus: a rename confirmed with Return
    // while the overwrite question is open renames, and never overwrites the questioned layout.
    function test_returnInAnotherPanelLeavesTheOverwriteQuestionAlone() {
        const window = openPanel(["Desk", "Home", "Work"])
        const model = window.menu.appModel
        const field = find(window, "nameField")
        field.forceActiveFocus()
        keyClick(Qt.Key_D); keyClick(Qt.Key_E); keyClick(Qt.Key_S); keyClick(Qt.Key_K)
        keyClick(Qt.Key_Return)
        compare(model.overwriteQuestion.name, "Desk", "Return in the name field asks first")
        verify(model.status.length === 0)

        window.menu.beginRename("Home")
        const renameField = find(window, "renameField")
        tryVerify(() => renameField.activeFocus)
        keyClick(Qt.Key_N); keyClick(Qt.Key_E); keyClick(Qt.Key_W)
        keyClick(Qt.Key_Return)
        compare(model.workspaces.map(w => w.name), ["Desk", "new", "Work"])
        compare(model.overwriteQuestion.name, "Desk", "the question is still open, unanswered")
        verify(model.status.indexOf("Desk:") < 0, model.status)

        // The shortcut recorder takes Return for itself as well (a key without a modifier).
        model.shortcutEditing.begin("Work")
        const recorder = find(window, "recorder")
        tryVerify(() => recorder.activeFocus)
        keyClick(Qt.Key_Return)
        compare(model.overwriteQuestion.name, "Desk")
        verify(model.status.indexOf("Desk:") < 0, model.status)
        model.shortcutEditing.close()

        // Back in the name field, Return answers the question.
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        verify(model.overwriteQuestion.name == null)
        compare(model.status, "Desk: 3ウィンドウを保存")
    }

    // Escape backs out one level: the rename, then the question, then the panel.
    function test_escapeBacksOutOneLevel() {
        const model = fixtures.createModel(["Desk", "Home"])
        const window = createTemporaryObject(rootWindow, testCase, { appModel: model })
        waitForRendering(window.root)
        const menu = window.root.menu

        menu.beginRename("Home")
        const renameField = findChild(menu, "renameField")
        tryVerify(() => renameField.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(model.renaming.workspace == null)
        verify(window.visible, "Escape in the rename field closed the panel")

        const field = findChild(menu, "nameField")
        field.forceActiveFocus()
        keyClick(Qt.Key_D); keyClick(Qt.Key_E); keyClick(Qt.Key_S); keyClick(Qt.Key_K)
        keyClick(Qt.Key_Return)
        compare(model.overwriteQuestion.name, "Desk")
        keyClick(Qt.Key_Escape)
        verify(model.overwriteQuestion.name == null)
        compare(menu.newName, "desk", "cancelling keeps the typed name")
        verify(window.visible)

        keyClick(Qt.Key_Escape)
        tryCompare(window, "visible", false)
    }

    // Shift with a letter would take the letter away from typing everywhere: refused with a note.
    function test_recorderRefusesShiftWithATypingKey() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        model.shortcutEditing.begin("Desk")
        const recorder = find(window, "recorder")
        tryVerify(() => recorder.activeFocus)
        const note = find(window, "typingNote")
        verify(!note.visible)
        keyClick(Qt.Key_A, Qt.ShiftModifier)
        verify(!recorder.hasCaptured)
        verify(note.visible)
        verify(note.value.indexOf("Shift+A") === 0, note.value)
        keyClick(Qt.Key_F12, Qt.ShiftModifier)
        verify(recorder.hasCaptured)
        compare(recorder.captured, "Shift+F12")
    }

    // Ctrl+A: key code 0 with control (4096).
    function test_recordingReleasesTheGrabsAndShowsATakenCombination() {
        const window = openPanel(["Desk", "Home"])
        const model = window.menu.appModel
        model.shortcutEditing.begin("Desk")
        waitForRendering(window.menu)
        let recorder = findChild(window.menu, "recorder")
        recorder.forceActiveFocus()
        keyClick(Qt.Key_A, Qt.ControlModifier)
        tryVerify(() => model.shortcutEditing.workspace == null, 2000)
        verify(fixtures.pressHotKey(0, 4096), "Desk's shortcut is grabbed")
        compare(model.status, "Desk: 0ウィンドウを移動（3ウィンドウは配置済み）")

        model.shortcutEditing.begin("Home")
        waitForRendering(window.menu)
        verify(!fixtures.pressHotKey(0, 4096), "no grab while recording")
        recorder = findChild(window.menu, "recorder")
        tryVerify(() => recorder.activeFocus)
        const note = findChild(window.menu, "takenNote")
        verify(!note.visible)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        tryVerify(() => note.visible, 2000)
        compare(note.text, "Ctrl+A は「Desk」のショートカットです")
        verify(model.shortcutEditing.workspace != null, "the editor waits for another combination")
        verify(!recorder.hasCaptured)
        compare(model.workspaces[1].shortcut, "")

        mouseClick(findChild(window.menu, "cancelShortcut"))
        verify(model.shortcutEditing.workspace == null)
        verify(fixtures.pressHotKey(0, 4096), "grabbed again once the editor closed")
    }

    function test_previewFollowsDisplayChanges() {
        const window = openPanel(["Desk"])
        const model = window.menu.appModel
        model.preview.toggle("Desk")
        waitForRendering(window.menu)
        let preview = findChild(window.menu, "previewView")
        compare(preview.displays.length, 1)
        compare(preview.displays[0].name, "Built-in")

        fixtures.plugSecondDisplay()
        preview = findChild(window.menu, "previewView")
        compare(preview.displays.length, 2)
        compare(preview.displays[0].name, "DELL U2720Q")
    }

    function test_longNameGivesWayAndShowsWholeOnHover() {
        const longName = "とても長い名前の配置。作業用のデュアルディスプレイとノートパソコンの組み合わせ"
        const window = openPanel([longName, "Desk"], 1)
        const rows = findAll(window.menu, "applyRow")
        const row = rows[0]
        const name = findChild(row, "nameLabel")
        const pill = findChild(row, "applyPill")
        const more = findAll(window.menu, "moreButton")[0]
        verify(name.truncated)
        const nameRight = name.mapToItem(window.menu, name.width, 0).x
        const pillLeft = pill.mapToItem(window.menu, 0, 0).x
        const pillRight = pill.mapToItem(window.menu, pill.width, 0).x
        const moreLeft = more.mapToItem(window.menu, 0, 0).x
        verify(pillRight + 6 <= moreLeft + 0.5, "pill ends at " + pillRight + ", … starts at " + moreLeft)
        verify(nameRight + 8 <= pillLeft + 0.5, "name ends at " + nameRight + ", pill starts at " + pillLeft)
        compare(pill.width, pill.implicitWidth)

        const tip = findChild(row, "nameTip")
        compare(tip.text, longName)
        mouseMove(row, 10, row.height / 2)
        tryVerify(() => tip.visible, 3000)

        // A short name is not cut and has no tooltip.
        verify(!findChild(rows[1], "nameLabel").truncated)
    }

    function test_renameFieldSelectsTheName() {
        const window = openPanel(["Desk"])
        window.menu.beginRename("Desk")
        const field = find(window, "renameField")
        tryVerify(() => field.activeFocus)
        compare(field.selectedText, "Desk")
        keyClick(Qt.Key_H)
        compare(window.menu.renameText, "h")
    }

    // Shift+Super+1 and Shift+Super+2: key codes 18 and 19 with cmd and shift (768).
    function test_undoDeleteBringsTheLayoutBackInPlace() {
        const window = openPanel(["Desk", "Home", "Work"], 2)
        const model = window.menu.appModel
        const offer = find(window, "undoDelete")
        verify(!offer.visible)

        model.deleteWorkspace("Home")
        compare(model.workspaces.map(w => w.name), ["Desk", "Work"])
        verify(!fixtures.pressHotKey(19, 768))
        verify(offer.visible)
        mouseClick(find(window, "undoDeleteButton"))
        compare(model.workspaces.map(w => w.name), ["Desk", "Home", "Work"])
        compare(model.workspaces[1].shortcut, "Shift+Super+2")
        verify(fixtures.pressHotKey(19, 768), "the shortcut works again")
        verify(!offer.visible)

        // The offer passes after a few seconds.
        model.deleteWorkspace("Work")
        verify(offer.visible)
        fixtures.advance(6)
        verify(!offer.visible)
        compare(model.workspaces.map(w => w.name), ["Desk", "Home"])
    }

    // After an apply that moved windows, the status line offers the way back; it puts them back
    // and goes.
    function test_undoApplyPutsTheWindowsBack() {
        const window = openPanel(["Desk"])
        const button = find(window, "undoApplyButton")
        verify(!button.visible)
        fixtures.moveEditorWindow(500, 500)
        mouseClick(find(window, "applyRow"))
        tryVerify(() => button.visible)
        compare(fixtures.editorWindowPosition(), [40, 40])
        mouseClick(button)
        compare(fixtures.editorWindowPosition(), [500, 500])
        verify(!button.visible)
        compare(findChild(window.menu, "statusLine").text, "Desk: 適用を元に戻しました（1ウィンドウ）")
    }

    // "この組み合わせで自動適用" can be chosen where layouts share their displays, and choosing it
    // for one takes it from the other.
    function test_autoApplyChoiceOnlyWhereDisplaysAreShared() {
        const single = openPanel(["Desk"])
        const alone = find(single, "moreButton")
        mouseClick(alone)
        tryVerify(() => alone.menu.opened)
        verify(!findChild(alone.menu, "autoApplyChoiceItem").enabled)
        alone.menu.close()

        const window = openPanel(["Desk", "Home"])
        const more = findAll(window.menu, "moreButton")
        for (let i = 0; i < 2; ++i) {
            mouseClick(more[i])
            tryVerify(() => more[i].menu.opened)
            const item = findChild(more[i].menu, "autoApplyChoiceItem")
            verify(item.enabled)
            verify(!item.checked)
            mouseClick(item)
            tryVerify(() => !more[i].menu.opened)
        }
        const model = window.menu.appModel
        compare(model.workspaces.map(w => w.autoApplyChoice), [false, true])
    }
}
