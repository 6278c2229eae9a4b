import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// One feature of the introduction: a symbol, a title and a description.
RowLayout {
    id: point

    property string symbol
    property string title
    property string description

    spacing: 12
    Layout.fillWidth: true

    Item {
        Layout.preferredWidth: 28
        Layout.preferredHeight: 22
        Layout.alignment: Qt.AlignTop

        SymbolIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: point.symbol
            color: Style.primary
        }
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        Label {
            text: point.title
            font.pixelSize: Style.body
            font.weight: Font.DemiBold
            color: Style.primary
        }
        Label {
            Layout.fillWidth: true
            text: WordSafeText.wordSafe(point.description)
            font.pixelSize: Style.callout
            wrapMode: Text.Wrap
            color: Style.primary
        }
    }
}
