import QtQuick
import QtQuick.Controls
import Vantrel.App

// A vertical list exactly as tall as its rows up to `maxHeight`, scrolling beyond it. While it
// scrolls, the rows leave 14 points on the right for the scroll bar. Only the rows in view and a
// screenful around them exist as items, so that a list of thousands costs what a few dozen do.
ListView {
    id: area

    property real maxHeight: 240
    readonly property bool scrolls: contentHeight > maxHeight
    readonly property real trailingPadding: scrolls ? 14 : 0
    // The width a row takes.
    readonly property real rowWidth: width - trailingPadding

    implicitHeight: Math.min(maxHeight, Math.max(1, contentHeight))
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    ScrollBar.vertical: ScrollBar {
        policy: area.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
