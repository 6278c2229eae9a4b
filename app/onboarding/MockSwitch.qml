import QtQuick
import Vantrel.Common
import Vantrel.Onboarding

// A drawn switch for the replica: accent and knob at the end when on, grey and knob at the start
// when off.
Rectangle {
    id: mock

    property bool on

    implicitWidth: 34
    implicitHeight: 20
    radius: height / 2
    color: on ? Style.accent : Qt.rgba(Style.primary.r, Style.primary.g, Style.primary.b, 0.25)

    Rectangle {
        width: parent.height - 4
        height: width
        radius: width / 2
        y: 2
        x: mock.on ? parent.width - width - 2 : 2
        color: "white"
    }
}
