import QtQuick
import QtQuick.Controls
import Vantrel.Common

// A switch of the menu replica, as the panel draws its switches: the desktop style's switch with
// its label wrapped beside it.
Switch {
    id: toggle

    padding: 0
    focusPolicy: Qt.NoFocus
    font.family: Style.fontFamily
    contentItem: Text {
        leftPadding: toggle.indicator.width + toggle.spacing
        text: WordSafeText.wordSafe(toggle.text)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.family: Style.fontFamily
        font.pixelSize: Style.callout
        color: Style.primary
    }
}
