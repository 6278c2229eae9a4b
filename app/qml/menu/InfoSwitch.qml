import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.App

// A switch with an ⓘ button that opens its explanation underneath.
ColumnLayout {
    id: block

    required property string label
    required property string explanation
    property bool checked
    property bool infoOpen: false
    signal toggled(bool checked)
    signal infoToggled()

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 4

        Switch {
            id: toggle
            objectName: "toggle"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            checked: block.checked
            padding: 0
            font.family: Theme.fontFamily
            text: block.label
            contentItem: Text {
                leftPadding: toggle.indicator.width + toggle.spacing
                text: TextRules.wordSafe(toggle.text)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                color: Theme.primary
            }
            onToggled: block.toggled(checked)
        }
        ToolButton {
            objectName: "infoButton"
            Layout.alignment: Qt.AlignTop
            padding: 2
            flat: true
            // Screen readers say what the button shows, not the symbol's name.
            Accessible.name: qsTr("「%1」の説明").arg(block.label)
            contentItem: SymbolIcon {
                name: block.infoOpen ? "info.circle.fill" : "info.circle"
                size: 16
            }
            onClicked: block.infoToggled()
        }
    }

    Rectangle {
        objectName: "explanation"
        visible: block.infoOpen
        Layout.fillWidth: true
        implicitHeight: explanationText.implicitHeight + 16
        radius: Theme.cardRadius
        color: Theme.cardFill

        SafeText {
            id: explanationText
            anchors.fill: parent
            anchors.margins: 8
            value: block.explanation
            font.pixelSize: Theme.calloutSize
        }
    }
}
