import QtQuick
import QtQuick.Layouts
import Vantrel.App

// The numbered badge, the display's name and the "メイン" tag.
RowLayout {
    id: caption

    required property int number
    required property string name
    required property bool isMain

    spacing: 6

    Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: Theme.accent
        Text {
            anchors.centerIn: parent
            text: caption.number
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            font.bold: true
            color: "white"
        }
    }
    Text {
        objectName: "displayName"
        Layout.fillWidth: true
        text: caption.name.length > 0 ? caption.name : qsTr("ディスプレイ%1").arg(caption.number)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.fontFamily
        font.pixelSize: Theme.calloutSize
        color: Theme.primary
    }
    Rectangle {
        objectName: "mainTag"
        visible: caption.isMain
        implicitWidth: mainLabel.implicitWidth + 12
        implicitHeight: mainLabel.implicitHeight + 2
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.5)
        Text {
            id: mainLabel
            anchors.centerIn: parent
            text: qsTr("メイン")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption2Size
            font.weight: Font.DemiBold
            color: Theme.primary
        }
    }
}
