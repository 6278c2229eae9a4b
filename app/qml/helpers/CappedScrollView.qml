import QtQuick
import QtQuick.Controls
import Vantrel.App

// A vertical scroll area exactly as tall as its content up to `maxHeight`, scrolling beyond it.
// While it scrolls, the content leaves 14 points on the right for the scroll bar.
Item {
    id: area

    property real maxHeight: 240
    // The content's measured height; the creator gives the starting value.
    property real contentHeight: 40
    readonly property bool scrolls: contentHeight > maxHeight
    readonly property real trailingPadding: scrolls ? 14 : 0
    default property alias content: column.data

    implicitHeight: Math.min(maxHeight, Math.max(1, contentHeight))
    implicitWidth: column.implicitWidth

    Flickable {
        id: flickable
        objectName: "scrollArea"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        ScrollBar.vertical: ScrollBar {
            policy: area.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            objectName: "scrolledContent"
            width: flickable.width - area.trailingPadding
            onHeightChanged: area.contentHeight = height
        }
    }
}
