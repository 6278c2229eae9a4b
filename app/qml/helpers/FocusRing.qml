import QtQuick
import Vantrel.App

// The keyboard focus, drawn around whichever control has it: a ring in the focus colour just
// outside the control, over whatever it stands on. A button, switch or row shows it when the
// focus came from the keyboard (the control's visualFocus), a text field whenever it takes what
// is typed. One ring per window, so that every control has it, present and future.
Rectangle {
    id: ring

    // The window's active focus item; the ring draws itself around it when it is a control.
    property Item target: null
    readonly property bool textField: target !== null && target.echoMode !== undefined
    readonly property bool shown: target !== null && target.visible
                                  && (target.visualFocus === true || (textField && target.activeFocus))
    readonly property int gap: 2

    objectName: "focusRing"
    parent: shown ? target : null
    visible: shown
    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    z: 1000
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    radius: (target && target.background && target.background.radius !== undefined ? target.background.radius : 3)
            + gap + border.width
}
