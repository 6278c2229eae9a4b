import QtQuick
import Vantrel.App

// A text that may break only between words (Japanese words are glued with word joiners) and grows
// downwards as far as it needs; its width follows the container. `value` is the already
// translated text.
Text {
    property string value

    text: TextRules.wordSafe(value)
    // Screen readers and braille displays get the text without the word joiners.
    Accessible.name: value
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    color: Theme.primary
}
