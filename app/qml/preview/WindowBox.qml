import QtQuick
import Vantrel.App

// One saved window inside its display's box, labelled with its application when there is room.
Rectangle {
    id: window

    required property var modelData
    required property real displayWidth
    required property real displayHeight
    readonly property bool labelled: width > 56 && height > 16

    x: displayWidth * modelData.x
    y: displayHeight * modelData.y
    width: displayWidth * modelData.width
    height: displayHeight * modelData.height
    radius: 2
    color: Qt.rgba(0.0, 0.478, 1.0, 0.28)
    border.width: 1
    border.color: Qt.rgba(0.0, 0.478, 1.0, 0.7)

    Text {
        objectName: "windowLabel"
        visible: window.labelled
        x: 2
        y: 2
        width: window.width - 4
        text: window.modelData.appName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.fontFamily
        font.pixelSize: 9
        color: Theme.primary
    }
}
