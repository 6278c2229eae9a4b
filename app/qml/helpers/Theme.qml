pragma Singleton
import QtQuick

// Colours and text styles of the panel. Colours come from the desktop's palette, so light and
// dark desktops both read; orange and green are the named signal colours.
QtObject {
    id: theme

    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette disabledPalette: SystemPalette { colorGroup: SystemPalette.Disabled }

    readonly property color primary: palette.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.6)
    readonly property color accent: palette.highlight
    readonly property color onAccent: palette.highlightedText
    readonly property color background: palette.window
    // The signal colours are used for text as well, so each has a shade for light and one for
    // dark backgrounds that keeps 4.5:1 against the window colour.
    readonly property bool dark: background.hslLightness < 0.5
    readonly property color orange: dark ? "#ff9f0a" : "#a04f00"
    readonly property color green: dark ? "#30d158" : "#1e7b34"

    // The light fill of the panel's inner cards: the primary colour at 7 %.
    readonly property color cardFill: Qt.rgba(primary.r, primary.g, primary.b, 0.07)

    readonly property string fontFamily: "Noto Sans CJK JP"
    readonly property int bodySize: 13
    readonly property int calloutSize: 12
    readonly property int captionSize: 11
    readonly property int caption2Size: 10

    readonly property int panelWidth: 280
    readonly property int cardRadius: 8
}
