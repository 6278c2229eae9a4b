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

    // The keyboard focus ring: the desktop's highlight, darkened on a light panel or lightened on
    // a dark one until it stands out 3:1 against the panel and its cards alike.
    readonly property color focusRing: focusColour(accent, background, primary)

    // WCAG's contrast ratio of two opaque colours.
    function contrast(a, b) {
        const channel = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const [lighter, darker] = [luminance(a), luminance(b)].sort((x, y) => y - x)
        return (lighter + 0.05) / (darker + 0.05)
    }

    // `highlight` moved away from `panel` until it keeps 3:1 against the panel and against a card
    // on it (the `text` colour at 7 % over the panel).
    function focusColour(highlight, panel, text) {
        const card = Qt.rgba(panel.r + (text.r - panel.r) * 0.07, panel.g + (text.g - panel.g) * 0.07,
                             panel.b + (text.b - panel.b) * 0.07, 1)
        const onDark = panel.hslLightness < 0.5
        let colour = Qt.rgba(highlight.r, highlight.g, highlight.b, 1)
        for (let step = 0; step < 24; ++step) {
            if (contrast(colour, panel) >= 3 && contrast(colour, card) >= 3)
                return colour
            colour = onDark ? Qt.lighter(colour, 1.12) : Qt.darker(colour, 1.12)
        }
        return onDark ? Qt.rgba(1, 1, 1, 1) : Qt.rgba(0, 0, 0, 1)
    }

    readonly property string fontFamily: "Noto Sans CJK JP"
    readonly property int bodySize: 13
    readonly property int calloutSize: 12
    readonly property int captionSize: 11
    readonly property int caption2Size: 10

    readonly property int panelWidth: 280
    readonly property int cardRadius: 8
}
