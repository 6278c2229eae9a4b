import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// A layout's displays in miniature with its windows as boxes, the displays that are not
// connected as warnings, and the two actions.
Rectangle {
    id: card

    required property string name
    // As AppModel.previewDisplays gives them.
    required property var displays
    signal applyClicked()
    signal closeClicked()

    implicitHeight: column.implicitHeight + 20
    radius: Theme.cardRadius
    color: Theme.cardFill

    // The preview has no default action: Return stays here rather than answering a question
    // elsewhere in the menu; Escape closes the preview alone.
    Keys.onReturnPressed: {}
    Keys.onEnterPressed: {}
    Keys.onEscapePressed: card.closeClicked()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTr("「", "preview title") + card.name + TextRules.wordSafe(qsTr("」のプレビュー"))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            AbstractButton {
                id: closeButton
                objectName: "previewClose"
                Layout.alignment: Qt.AlignTop
                contentItem: Text {
                    text: qsTr("閉じる")
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.bodySize
                    font.underline: true
                    color: Theme.primary
                }
                background: Item {}
                onClicked: card.closeClicked()
            }
        }

        Text {
            Layout.fillWidth: true
            text: TextRules.wordSafe(qsTr("適用すると、ウィンドウはこの位置に並びます"))
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            color: Theme.secondary
        }

        Repeater {
            model: card.displays
            delegate: PreviewDisplayItem {
                Layout.fillWidth: true
            }
        }

        Button {
            objectName: "previewApply"
            text: qsTr("この配置を適用")
            font.family: Theme.fontFamily
            onClicked: card.applyClicked()
        }
    }
}
