import QtQuick
import Vantrel.App

// A display's outline at its aspect ratio with its number as a watermark and its windows as
// boxes. Windows are not clipped: a window reaching past the display shows past the outline.
Item {
    id: box

    required property int number
    required property real boxWidth
    required property real boxHeight
    required property var windows

    implicitWidth: boxWidth
    implicitHeight: boxHeight
    width: boxWidth
    height: boxHeight

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: "transparent"
        border.width: 1
        border.color: Theme.secondary
    }
    Text {
        anchors.centerIn: parent
        text: box.number
        font.family: Theme.fontFamily
        font.pixelSize: 44
        font.bold: true
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.14)
    }
    Repeater {
        model: box.windows
        delegate: WindowBox {
            displayWidth: box.boxWidth
            displayHeight: box.boxHeight
        }
    }
}
