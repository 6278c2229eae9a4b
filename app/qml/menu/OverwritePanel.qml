import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// "「name」はすでにあります。上書きしますか？" with its two answers.
Rectangle {
    id: panel

    required property string name
    signal confirmed()
    signal cancelled()

    implicitHeight: column.implicitHeight + 20
    radius: Theme.cardRadius
    color: Qt.rgba(1.0, 0.584, 0.0, 0.2)
    border.color: Qt.rgba(1.0, 0.584, 0.0, 0.8)
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("「", "overwrite question") + panel.name + TextRules.wordSafe(qsTr("」はすでにあります。上書きしますか？"))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.calloutSize
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "overwriteCancel"
                text: qsTr("キャンセル")
                font.family: Theme.fontFamily
                onClicked: panel.cancelled()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "overwriteConfirm"
                text: qsTr("上書きする")
                font.family: Theme.fontFamily
                highlighted: true
                onClicked: panel.confirmed()
            }
        }
    }
}
