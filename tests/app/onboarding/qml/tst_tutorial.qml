import QtQuick
import QtTest
import Vantrel.Onboarding

Item {
    id: root
    width: 560
    height: 740

    Component {
        id: viewComponent
        OnboardingView {}
    }

    // Stand-ins for replica items at chosen places.
    Component {
        id: placedTargets
        Item {
            anchors.fill: parent
            property alias upper: upper
            property alias lower: lower
            Rectangle { id: upper; x: 100; y: 60; width: 200; height: 40 }
            Rectangle { id: lower; x: 120; y: 600; width: 160; height: 50 }
        }
    }

    // A short window: a target near its foot with room above it, and one that fills it.
    Component {
        id: shortAreaComponent
        Item {
            width: 560
            height: 340
            property alias nearTop: nearTop
            property alias tall: tall
            Rectangle { id: nearTop; x: 120; y: 234; width: 300; height: 60 }
            Rectangle { id: tall; x: 120; y: 30; width: 300; height: 280 }
        }
    }

    Component {
        id: overlayComponent
        TutorialOverlay { anchors.fill: parent }
    }

    Component {
        id: clickCounter
        MouseArea {
            property int clicks: 0
            anchors.fill: parent
            onClicked: clicks += 1
        }
    }

    TestCase {
        name: "Tutorial"
        when: windowShown

        function tutorialView() {
            const session = bench.createSession(true)
            const view = createTemporaryObject(viewComponent, root, { session: session })
            session.next()
            session.next()
            compare(session.step, 2)
            const overlay = findChild(view, "tutorialOverlay")
            verify(overlay)
            return view
        }

        function test_countsThroughToStart() {
            const view = tutorialView()
            const session = view.session
            const counter = findChild(view, "counter")
            const forward = findChild(view, "tutorialForwardButton")
            for (let i = 1; i <= 5; ++i) {
                compare(counter.text, i + " / 5")
                compare(forward.text, i < 5 ? "次へ" : "はじめる")
                verify(!bench.completed(session))
                if (i < 5)
                    mouseClick(forward)
            }
            keyClick(Qt.Key_Return) // "はじめる" is the default action
            verify(bench.completed(session))
        }

        function test_backOnTheFirstTargetLeavesTheTutorial() {
            const view = tutorialView()
            const session = view.session
            mouseClick(findChild(view, "tutorialForwardButton"))
            compare(session.tutorialIndex, 1)
            mouseClick(findChild(view, "tutorialBackButton"))
            compare(session.tutorialIndex, 0)
            compare(session.step, 2)
            mouseClick(findChild(view, "tutorialBackButton"))
            compare(session.step, 1)
            compare(session.tutorialIndex, 0)
            verify(findChild(view, "nextButton").visible)
        }

        // The hole matches the current target's bounds, grown by 8 left and right, 6 above and below.
        function holeFits(overlay, item) {
            const bounds = item.mapToItem(overlay, 0, 0, item.width, item.height)
            return Math.abs(overlay.holeX - (bounds.x - 8)) < 0.5
                && Math.abs(overlay.holeY - (bounds.y - 6)) < 0.5
                && Math.abs(overlay.holeWidth - (bounds.width + 16)) < 0.5
                && Math.abs(overlay.holeHeight - (bounds.height + 12)) < 0.5
        }

        function test_theDesktopHoleSurroundsTheReplica() {
            const view = tutorialView()
            const session = view.session
            for (let i = 0; i < 4; ++i)
                session.tutorialNext()
            compare(session.tutorialTarget, "desktop")
            const overlay = findChild(view, "tutorialOverlay")
            const replica = findChild(view, "menuReplica")
            tryVerify(() => holeFits(overlay, replica))
            const bubble = findChild(overlay, "bubble")
            verify(overlay.bubbleBelow)
            compare(bubble.y, overlay.holeY + overlay.holeHeight + 14)
        }

        function test_theHoleGlides() {
            const view = tutorialView()
            const overlay = findChild(view, "tutorialOverlay")
            tryVerify(() => holeFits(overlay, findChild(view, "replicaSave")))
            view.session.tutorialNext()
            const apply = findChild(view, "replicaApply")
            verify(!holeFits(overlay, apply)) // on its way
            tryVerify(() => holeFits(overlay, apply), 2000)
        }

        function test_bubbleBelowAnUpperTargetAboveALowerOne() {
            const places = createTemporaryObject(placedTargets, root)
            const session = bench.createSession(true)
            const overlay = createTemporaryObject(overlayComponent, root, {
                session: session, targets: { "save": places.upper, "apply": places.lower } })
            const bubble = findChild(overlay, "bubble")
            compare(bubble.width, 340)

            tryCompare(overlay, "holeY", 54)
            compare(overlay.holeX, 92)
            compare(overlay.holeWidth, 216)
            compare(overlay.holeHeight, 52)
            verify(overlay.bubbleBelow)
            compare(bubble.y, 54 + 52 + 14)
            compare(bubble.x, (root.width - 340) / 2)

            session.tutorialNext()
            tryCompare(overlay, "holeY", 594)
            verify(!overlay.bubbleBelow)
            tryCompare(bubble, "y", 594 - 14 - bubble.height)
        }

        // A 1366×768 screen at scale 2 leaves a short window: the bubble goes where there is room,
        // and stays inside the window when there is room nowhere.
        function test_bubbleStaysInsideAShortWindow() {
            const shortArea = createTemporaryObject(shortAreaComponent, root)
            const session = bench.createSession(true)
            const overlay = createTemporaryObject(overlayComponent, shortArea, {
                session: session, targets: { "save": shortArea.nearTop, "apply": shortArea.tall } })
            const bubble = findChild(overlay, "bubble")
            tryCompare(overlay, "holeY", 234 - 6)
            verify(!overlay.bubbleBelow, "no room below a target low in the window")
            verify(bubble.y + bubble.height <= overlay.holeY, "the bubble covers the target")

            session.tutorialNext()
            tryCompare(overlay, "holeY", 30 - 6)
            verify(bubble.y >= 0 && bubble.y + bubble.height <= shortArea.height,
                   "the bubble runs from " + bubble.y + " to " + (bubble.y + bubble.height))
        }

        function test_aMissingAnchorLeavesAnEmptyHoleAtTheCorner() {
            const session = bench.createSession(true)
            const overlay = createTemporaryObject(overlayComponent, root, { session: session, targets: ({}) })
            const bubble = findChild(overlay, "bubble")
            compare(overlay.holeWidth, 0)
            compare(overlay.holeHeight, 0)
            verify(!findChild(overlay, "ring").visible)
            compare(bubble.y, 14)
        }

        function test_clicksOnTheDimmedAreaAreSwallowed() {
            const under = createTemporaryObject(clickCounter, root)
            const session = bench.createSession(true)
            const overlay = createTemporaryObject(overlayComponent, root, { session: session, targets: ({}) })
            mouseClick(root, 10, 700)
            mouseClick(root, 500, 400)
            compare(under.clicks, 0)
            mouseClick(findChild(overlay, "tutorialForwardButton"))
            compare(session.tutorialIndex, 1)
        }
    }
}
