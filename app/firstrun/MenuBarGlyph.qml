import QtQuick
import Vantrel.FirstRun

// The tray icon's shape in one colour: a large window and two small ones.
Item {
    id: glyph

    property color color: Style.primary

    implicitWidth: 18
    implicitHeight: 18

    Rectangle {
        x: 1; y: 3; width: parent.width * 0.5; height: parent.height - 6
        radius: 2; color: "transparent"; border.color: glyph.color; border.width: 1.5
    }
    Rectangle {
        x: parent.width * 0.6; y: 3; width: parent.width * 0.35; height: parent.height * 0.3
        radius: 1.5; color: glyph.color
    }
    Rectangle {
        x: parent.width * 0.6; y: parent.height * 0.52; width: parent.width * 0.35; height: parent.height * 0.3
        radius: 1.5; color: glyph.color
    }
}
