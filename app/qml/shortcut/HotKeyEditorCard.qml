import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// Gives a layout its global shortcut, changes or removes it. `assign(keyCode, modifiers)` and
// `clear()` answer true when editing is done; on false the field waits for a key again.
Rectangle {
    id: card

    required property string name
    required property bool hasHotKey
    property var assign: function(keyCode, modifiers) { return true }
    property var clear: function() { return true }
    signal cancelled()
    // The display text of the last combination refused because another layout holds it.
    property string taken
    // The last Shift-only combination refused because its key types ("Shift+A").
    property string typing
    // The name of that layout, when known (ShortcutEditing.takenBy).
    property string takenBy

    implicitHeight: column.implicitHeight + 20
    radius: Theme.cardRadius
    color: Theme.cardFill

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("「", "shortcut editor title") + card.name + TextRules.wordSafe(qsTr("」のショートカット"))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.calloutSize
            font.weight: Font.DemiBold
            color: Theme.primary
        }

        Rectangle {
            id: field
            Layout.fillWidth: true
            Layout.minimumHeight: 40
            implicitHeight: Math.max(40, fieldText.implicitHeight + 12)
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: recorder.hasCaptured ? Theme.green : Theme.accent

            KeyRecorder {
                id: recorder
                objectName: "recorder"
                anchors.fill: parent
                focus: true
                onComboReady: (keyCode, modifiers) => {
                    const captured = recorder.captured
                    if (!card.assign(keyCode, modifiers)) {
                        card.taken = captured
                        recorder.reset()
                    }
                }
                onHeldChanged: if (held.length > 0) { card.taken = ""; card.typing = "" }
                onTypingRefused: combination => card.typing = combination
                onCancelled: card.cancelled()
            }
            Text {
                id: fieldText
                objectName: "fieldText"
                anchors.centerIn: parent
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                readonly property bool large: recorder.hasCaptured || recorder.held.length > 0
                text: recorder.hasCaptured ? recorder.captured
                    : recorder.held.length > 0 ? recorder.held + " …"
                    : qsTr("キーを押してください…")
                font.family: Theme.fontFamily
                font.pixelSize: large ? 20 : Theme.bodySize
                font.weight: large ? Font.DemiBold : Font.Normal
                color: Theme.primary
            }
            TapHandler {
                onTapped: recorder.forceActiveFocus()
            }
        }

        Text {
            objectName: "takenNote"
            visible: card.taken.length > 0
            Layout.fillWidth: true
            text: card.takenBy.length > 0 ? qsTr("%1 は「%2」のショートカットです").arg(card.taken).arg(card.takenBy)
                                          : qsTr("%1 は他で使用中").arg(card.taken)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.calloutSize
            font.weight: Font.DemiBold
            color: Theme.orange
        }

        SafeText {
            objectName: "typingNote"
            visible: card.typing.length > 0
            Layout.fillWidth: true
            value: qsTr("%1 は文字の入力に使うため、ショートカットにできません。Ctrl、Alt、Super のどれかと組み合わせてください").arg(card.typing)
            font.pixelSize: Theme.calloutSize
            font.weight: Font.DemiBold
            color: Theme.orange
        }

        SafeText {
            Layout.fillWidth: true
            value: qsTr("Super Alt Ctrl Shift のどれかと一緒に押してください。Escでやめます")
            font.pixelSize: Theme.captionSize
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "clearShortcut"
                visible: card.hasHotKey
                text: qsTr("解除")
                font.family: Theme.fontFamily
                focusPolicy: Qt.NoFocus
                onClicked: card.clear()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelShortcut"
                text: qsTr("キャンセル")
                font.family: Theme.fontFamily
                focusPolicy: Qt.NoFocus
                onClicked: card.cancelled()
            }
        }
    }
}
