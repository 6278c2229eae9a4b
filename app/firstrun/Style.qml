pragma Singleton
import QtQuick

// Colours and font sizes shared by the first-run views.
QtObject {
    readonly property color accent: "#2a6fdb"
    readonly property color green: "#2f9e44"
    readonly property color orange: "#e8590c"
    readonly property color primary: "#1c1c1e"
    readonly property color secondary: "#6c6c70"
    readonly property color windowBackground: "#f6f6f8"
    readonly property color controlBackground: "#ffffff"

    readonly property string fontFamily: "Noto Sans CJK JP"
    readonly property int title2: 21
    readonly property int title3: 18
    readonly property int headline: 15
    readonly property int body: 14
    readonly property int callout: 13
    readonly property int subheadline: 12
    readonly property int caption: 11
}
