pragma Singleton
import QtQuick

// Colours and text styles of the panel. Colours come from the desktop's palette, so light and
// dark desktops both read; orange, green and blue are the named signal colours.
QtObject {
    id: theme

    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette disabledPalette: SystemPalette { colorGroup: SystemPalette.Disabled }

    readonly property color primary: palette.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.6)
    readonly property color accent: palette.highlight
    readonly property color onAccent: palette.highlightedText
    readonly property color background: palette.window
    readonly property color orange: "#ff9500"
    readonly property color green: "#34c759"
    readonly property color blue: "#007aff"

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
