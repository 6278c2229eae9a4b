import QtQuick
import QtTest
import Vantrel.App

// The shortcut editor and its key recorder.
TestCase {
    id: testCase
    name: "HotKeyEditorCard"
    when: windowShown
    visible: true
    width: 300
    height: 300

    Component {
        id: cardComponent
        HotKeyEditorCard {
            property var assigned: []
            property bool answer: true
            property int cancels: 0
            width: 260
            name: "Desk"
            hasHotKey: false
            assign: (keyCode, modifiers) => { assigned = assigned.concat([[keyCode, modifiers]]); return answer }
            onCancelled: cancels += 1
        }
    }

    SignalSpy {
        id: refusedSpy
        signalName: "refused"
    }

    function makeCard(properties) {
        const card = createTemporaryObject(cardComponent, testCase, properties || {})
        const recorder = findChild(card, "recorder")
        recorder.forceActiveFocus()
        tryVerify(() => recorder.activeFocus)
        refusedSpy.clear()
        refusedSpy.target = recorder
        return card
    }

    function test_escapeAloneCancels() {
        const card = makeCard()
        keyClick(Qt.Key_Escape)
        compare(card.cancels, 1)
        compare(card.assigned.length, 0)
        compare(refusedSpy.count, 0)
    }

    function test_escapeWithModifierIsRefused() {
        const card = makeCard()
        keyClick(Qt.Key_Escape, Qt.ShiftModifier)
        compare(card.cancels, 0)
        compare(refusedSpy.count, 1)
    }

    function test_plainLetterIsRefused() {
        const card = makeCard()
        keyClick(Qt.Key_A)
        compare(refusedSpy.count, 1)
        verify(!findChild(card, "recorder").hasCaptured)
        compare(findChild(card, "fieldText").text, "キーを押してください…")
    }

    function test_commitsOnceAfterTheDelayIgnoringASecondCombination() {
        const card = makeCard()
        const recorder = findChild(card, "recorder")
        keyClick(Qt.Key_A, Qt.MetaModifier)
        verify(recorder.hasCaptured)
        compare(findChild(card, "fieldText").text, "Super+A")
        keyClick(Qt.Key_B, Qt.MetaModifier) // ignored while the first waits
        compare(card.assigned.length, 0) // not yet
        tryCompare(card, "assigned", [[0, 256]], 2000)
        wait(500)
        compare(card.assigned.length, 1)
    }

    function test_refusedAssignmentWaitsForAKeyAgain() {
        const card = makeCard({ answer: false })
        const recorder = findChild(card, "recorder")
        keyClick(Qt.Key_1, Qt.ControlModifier | Qt.ShiftModifier)
        tryVerify(() => card.assigned.length === 1, 2000)
        compare(card.assigned[0][0], 18)
        compare(card.assigned[0][1], 0x1000 | 0x200)
        verify(!recorder.hasCaptured)
        compare(findChild(card, "fieldText").text, "キーを押してください…")
        keyClick(Qt.Key_2, Qt.AltModifier)
        tryVerify(() => card.assigned.length === 2, 2000)
    }

    function test_heldModifiersEcho() {
        const card = makeCard()
        const recorder = findChild(card, "recorder")
        keyPress(Qt.Key_Alt, Qt.AltModifier)
        keyPress(Qt.Key_Shift, Qt.AltModifier | Qt.ShiftModifier)
        compare(recorder.held, "Shift+Alt")
        compare(findChild(card, "fieldText").text, "Shift+Alt …")
        keyRelease(Qt.Key_Shift, Qt.AltModifier | Qt.ShiftModifier)
        keyRelease(Qt.Key_Alt, Qt.AltModifier)
        compare(recorder.held, "")
        compare(findChild(card, "fieldText").text, "キーを押してください…")
        keyPress(Qt.Key_CapsLock)
        compare(recorder.held, "")
        keyRelease(Qt.Key_CapsLock)
    }

    function test_clearButtonOnlyWithAShortcut() {
        const without = makeCard()
        verify(!findChild(without, "clearShortcut").visible)
        const withOne = makeCard({ hasHotKey: true })
        compare(withOne.hasHotKey, true)
        const b = findChild(withOne, "clearShortcut")
        verify(findChild(withOne, "clearShortcut").visible)
    }
}
