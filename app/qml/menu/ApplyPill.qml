import QtQuick
import Vantrel.App

// "適用" in white on an accent-coloured capsule.
Rectangle {
    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: Theme.accent

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("適用")
        font.family: Theme.fontFamily
        font.pixelSize: Theme.calloutSize
        font.weight: Font.DemiBold
        color: "white"
    }
}
