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
    readonly property bool bubbleBelow: holeY + holeHeight / 2 < height / 2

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
        y: overlay.bubbleBelow
            ? overlay.holeY + overlay.holeHeight + 14
            : overlay.height - Math.max(0, overlay.height - overlay.holeY + 14) - height
    }
}
