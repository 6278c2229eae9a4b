import QtQuick
import QtTest
import Vantrel.App

// The preview card: numbering, box sizes, labels and warnings.
TestCase {
    id: testCase
    name: "PreviewView"
    when: windowShown
    visible: true
    width: 300
    height: 900

    Component {
        id: previewComponent
        PreviewView {
            width: 260
            name: "Desk"
            displays: []
        }
    }

    function display(uuid, ratio, name, isMain, windows, connected) {
        const size = ratio <= 0.2 ? { w: 24, h: 120 } : { w: Math.min(120 * ratio, 240), h: Math.min(120 * ratio, 240) / ratio }
        return { uuid: uuid, isConnected: connected === undefined ? true : connected, aspectRatio: ratio,
                 name: name, isMain: isMain, windows: windows || [], boxWidth: size.w, boxHeight: size.h }
    }

    function boxes(card) {
        const result = []
        const visit = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.boxWidth !== undefined && child.windows !== undefined)
                    result.push(child)
                visit(child)
            }
        }
        visit(card)
        return result
    }

    function labels(card) {
        const result = []
        const visit = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === "windowLabel")
                    result.push(child)
                visit(child)
            }
        }
        visit(card)
        return result
    }

    function test_emptyListShowsTitleNoteAndButton() {
        const card = createTemporaryObject(previewComponent, testCase)
        waitForRendering(card)
        compare(boxes(card).length, 0)
        verify(findChild(card, "previewApply"))
        verify(findChild(card, "previewClose"))
    }

    function test_boxSizesFollowTheAspectRatio() {
        const card = createTemporaryObject(previewComponent, testCase, {
            displays: [display("A", 3, "Wide", true), display("B", 0.1, "Tall", false), display("C", 1.6, "", false)]
        })
        waitForRendering(card)
        const found = boxes(card)
        compare(found.length, 3)
        compare(found[0].width, 240); compare(found[0].height, 80)
        compare(found[1].width, 24); compare(found[1].height, 120)
        compare(found[2].width, 192); compare(found[2].height, 120)
    }

    function test_unnamedDisplaysAreNumbered() {
        const card = createTemporaryObject(previewComponent, testCase, {
            displays: [display("A", 1.6, "", true), display("B", 1.6, "", false)]
        })
        waitForRendering(card)
        const names = []
        const visit = item => {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "displayName")
                    names.push(item.children[i].text)
                visit(item.children[i])
            }
        }
        visit(card)
        compare(names, ["ディスプレイ1", "ディスプレイ2"])
    }

    function test_smallWindowBoxesCarryNoLabel() {
        const windows = [
            { appName: "Big", title: "", x: 0, y: 0, width: 0.5, height: 0.5 },      // 96 × 60
            { appName: "Narrow", title: "", x: 0, y: 0, width: 56 / 192, height: 0.5 }, // exactly 56 wide
            { appName: "Flat", title: "", x: 0, y: 0, width: 0.5, height: 16 / 120 }    // exactly 16 high
        ]
        const card = createTemporaryObject(previewComponent, testCase, {
            displays: [display("A", 1.6, "Main", true, windows)]
        })
        waitForRendering(card)
        const found = labels(card)
        compare(found.length, 3)
        verify(found[0].visible)
        verify(!found[1].visible)
        verify(!found[2].visible)
    }

    // Windows past the ones drawn are counted under the box.
    function test_windowsNotDrawnAreCounted() {
        const many = display("A", 1.6, "Main", true, [{ appName: "Editor", title: "", x: 0.1, y: 0.1, width: 0.5, height: 0.5 }])
        many.hiddenWindows = 800
        const card = createTemporaryObject(previewComponent, testCase, {
            displays: [many, display("B", 1.6, "Side", false, [])]
        })
        waitForRendering(card)
        const notes = []
        const visit = item => {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "hiddenWindows" && item.children[i].visible)
                    notes.push(item.children[i].text)
                visit(item.children[i])
            }
        }
        visit(card)
        compare(notes, ["ほか800ウィンドウは省略"])
    }

    function test_missingDisplayShowsOnlyTheWarningAfterTheOthers() {
        const card = createTemporaryObject(previewComponent, testCase, {
            displays: [display("A", 1.6, "Main", true, [{ appName: "Editor", title: "", x: 0.1, y: 0.1, width: 0.5, height: 0.5 }]),
                       display("GONE", 1.6, "", false, [], false)]
        })
        waitForRendering(card)
        const found = boxes(card)
        compare(found.length, 2)
        verify(found[0].visible)
        verify(!found[1].visible)
        const warnings = []
        const visit = item => {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "missingDisplay" && item.children[i].visible)
                    warnings.push(item.children[i])
                visit(item.children[i])
            }
        }
        visit(card)
        compare(warnings.length, 1)
    }
}
