import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// The rename field of one layout.
Rectangle {
    id: panel

    required property string name
    // The field's text; lives in the menu so that the menu can fill it in.
    property string text
    signal textEdited(string text)
    signal submitted()
    signal cancelled()

    implicitHeight: column.implicitHeight + 20
    radius: Theme.cardRadius
    color: Theme.cardFill

    // Return anywhere in the panel renames, even with a blank name (the model then says why);
    // Escape backs out of the rename alone. Neither reaches the menu around the panel.
    Keys.onReturnPressed: panel.submitted()
    Keys.onEnterPressed: panel.submitted()
    Keys.onEscapePressed: panel.cancelled()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("「", "rename panel title") + panel.name + TextRules.wordSafe(qsTr("」の新しい名前"))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.calloutSize
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        TextField {
            id: field
            objectName: "renameField"
            Layout.fillWidth: true
            placeholderText: panel.name
            text: panel.text
            // The heading's words, without its word joiners.
            Accessible.name: qsTr("「", "rename panel title") + panel.name + qsTr("」の新しい名前")
            font.family: Theme.fontFamily
            onTextEdited: panel.textEdited(text)
            // The current name selected: typing replaces it, an arrow key keeps it.
            Component.onCompleted: {
                forceActiveFocus()
                selectAll()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "renameCancel"
                text: qsTr("キャンセル")
                font.family: Theme.fontFamily
                onClicked: panel.cancelled()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "renameConfirm"
                text: qsTr("変更")
                font.family: Theme.fontFamily
                highlighted: true
                enabled: TextRules.trimmed(panel.text).length > 0
                onClicked: panel.submitted()
            }
        }
    }
}
