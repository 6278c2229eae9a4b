import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// A bullet and a line of text that wraps between words.
RowLayout {
    id: line

    property string text

    spacing: 8
    Layout.fillWidth: true

    Label {
        Layout.alignment: Qt.AlignBaseline
        text: "•"
        font.pixelSize: Style.body
        color: Style.primary
    }
    Label {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBaseline
        text: WordSafeText.wordSafe(line.text)
        font.pixelSize: Style.body
        wrapMode: Text.Wrap
        color: Style.primary
    }
}
