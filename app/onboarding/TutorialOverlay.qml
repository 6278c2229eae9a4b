import QtQuick
import Vantrel.Common
import Vantrel.Onboarding

// Dims the onboarding window except a rounded hole around the current tutorial target, rings
// the hole and explains the target in a bubble below or above it. Clicks outside the bubble are
// swallowed; hole, ring and bubble glide to each new target.
Item {
    id: overlay

    required property OnboardingSession session
    // Target name → item, as published by the replica.
    property var targets: ({})
    property int layoutRevision: 0

    // The target's bounds in the overlay, grown by 8 left and right and 6 above and below; the
    // empty rectangle at the origin when the target has no item.
    readonly property rect targetHole: {
        layoutRevision; width; height;
        const item = targets[session.tutorialTarget];
        if (!item)
            return Qt.rect(0, 0, 0, 0);
        // Every ancestor's position is read, so that any change of the layout moves the hole.
        for (let ancestor = item; ancestor; ancestor = ancestor.parent) {
            ancestor.x;
            ancestor.y;
        }
        item.width;
        item.height;
        const bounds = item.mapToItem(overlay, 0, 0, item.width, item.height);
        return Qt.rect(bounds.x - 8, bounds.y - 6, bounds.width + 16, bounds.height + 12);
    }

    property real holeX: targetHole.x
    property real holeY: targetHole.y
    property real holeWidth: targetHole.width
    property real holeHeight: targetHole.height
    readonly property rect hole: Qt.rect(holeX, holeY, holeWidth, holeHeight)
    // Below a target in the upper half, above one in the lower half, unless only the other side
    // has room for the bubble; with room on neither side (a small window at scale 2), the side
    // with more. The bubble never leaves the window: there it may cover part of the target.
    readonly property real bubbleGap: 14
    readonly property real bubbleMargin: 8
    readonly property real roomBelow: height - (holeY + holeHeight + bubbleGap) - bubbleMargin
    readonly property real roomAbove: holeY - bubbleGap - bubbleMargin
    readonly property bool bubbleBelow: {
        const preferBelow = holeY + holeHeight / 2 < height / 2
        const fitsBelow = bubble.height <= roomBelow
        const fitsAbove = bubble.height <= roomAbove
        if (fitsBelow !== fitsAbove)
            return fitsBelow
        if (!fitsBelow)
            return roomBelow >= roomAbove
        return preferBelow
    }

    Behavior on holeX { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    Behavior on holeY { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    Behavior on holeWidth { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    Behavior on holeHeight { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    // The layout of the page settles after the overlay is built; measure once more then.
    Component.onCompleted: Qt.callLater(() => overlay.layoutRevision++)

    MouseArea {
        objectName: "clickShield"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    DimmedBackdrop {
        anchors.fill: parent
        hole: overlay.hole
        holeRadius: 10
        color: Qt.rgba(0, 0, 0, 0.72)
    }

    Rectangle {
        objectName: "ring"
        visible: overlay.holeWidth > 0 && overlay.holeHeight > 0
        x: overlay.holeX
        y: overlay.holeY
        width: overlay.holeWidth
        height: overlay.holeHeight
        radius: 10
        color: "transparent"
        border.color: Style.accent
        border.width: 2
    }

    TutorialBubble {
        id: bubble
        objectName: "bubble"
        session: overlay.session
        width: 340
        x: (overlay.width - width) / 2
        y: {
            const wanted = overlay.bubbleBelow ? overlay.holeY + overlay.holeHeight + overlay.bubbleGap
                                               : overlay.holeY - overlay.bubbleGap - height
            return Math.max(Math.min(wanted, overlay.height - overlay.bubbleMargin - height), overlay.bubbleMargin)
        }
    }
}
