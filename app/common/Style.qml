pragma Singleton
import QtQuick

// Colours and font sizes shared by the first-run views. Text and backgrounds come from the
// desktop's palette, so the windows follow a light or a dark desktop; the blue accent (under
// white text), green and orange are signal colours with a shade for each.
QtObject {
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }

    readonly property color accent: "#2a6fdb"
    // Green and orange are text colours too: a shade for light and one for dark windows, each
    // 4.5:1 or more against the window colour.
    readonly property bool dark: windowBackground.hslLightness < 0.5
    readonly property color green: dark ? "#51cf66" : "#1e7b34"
    readonly property color orange: dark ? "#ff922b" : "#a04f00"
    readonly property color primary: palette.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.62)
    readonly property color windowBackground: palette.window
    readonly property color controlBackground: palette.base

    readonly property string fontFamily: "Noto Sans CJK JP"
    readonly property int title2: 21
    readonly property int title3: 18
    readonly property int headline: 15
    readonly property int body: 14
    readonly property int callout: 13
    readonly property int subheadline: 12
    readonly property int caption: 11
}
