import QtQuick
import Vantrel.Common
import Vantrel.Onboarding

// Small drawn stand-ins for the symbols the views name.
Item {
    id: icon

    property string name
    property color color: Style.primary

    implicitWidth: 20
    implicitHeight: 20

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (icon.name) {
            case "checkmark.circle.fill": return circleGlyph
            case "exclamationmark.circle.fill": return circleGlyph
            case "arrow.up.forward.app": return arrowApp
            case "square.on.square": return squares
            case "display.2": return displays
            case "rectangle.stack": return stack
            case "leaf": return leaf
            case "ellipsis.circle": return ellipsis
            default: return null
            }
        }
    }

    Component {
        id: circleGlyph
        Rectangle {
            radius: width / 2
            color: icon.color
            Text {
                anchors.centerIn: parent
                text: icon.name === "checkmark.circle.fill" ? "✓" : "!"
                color: "white"
                font.pixelSize: parent.height * 0.6
                font.bold: true
            }
        }
    }
    Component {
        id: arrowApp
        Rectangle {
            color: "transparent"
            radius: width * 0.22
            border.color: icon.color
            border.width: Math.max(1, width / 10)
            Text {
                anchors.centerIn: parent
                text: "↗"
                color: icon.color
                font.pixelSize: parent.height * 0.75
                font.bold: true
            }
        }
    }
    Component {
        id: squares
        Item {
            Rectangle {
                x: 0; y: 0; width: parent.width * 0.68; height: parent.height * 0.68
                radius: 3; color: "transparent"; border.color: icon.color; border.width: 1.6
            }
            Rectangle {
                x: parent.width * 0.32; y: parent.height * 0.32; width: parent.width * 0.68; height: parent.height * 0.68
                radius: 3; color: Style.windowBackground; border.color: icon.color; border.width: 1.6
            }
        }
    }
    Component {
        id: displays
        Item {
            Repeater {
                model: 2
                Item {
                    required property int index
                    x: index * parent.width * 0.52; y: index * parent.height * 0.18
                    width: parent.width * 0.48; height: parent.height * 0.7
                    Rectangle {
                        width: parent.width; height: parent.height * 0.72
                        radius: 2; color: "transparent"; border.color: icon.color; border.width: 1.6
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter; anchors.bottom: parent.bottom
                        width: parent.width * 0.5; height: 1.6; color: icon.color
                    }
                }
            }
        }
    }
    Component {
        id: stack
        Item {
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    x: parent.width * (0.2 - index * 0.1); y: parent.height * (0.12 + index * 0.22)
                    width: parent.width * (0.6 + index * 0.2); height: parent.height * (0.3 + index * 0.1)
                    radius: 2; color: index === 2 ? icon.color : Style.windowBackground
                    border.color: icon.color; border.width: 1.6
                }
            }
        }
    }
    Component {
        id: leaf
        Item {
            Rectangle {
                anchors.centerIn: parent
                width: parent.width * 0.62; height: parent.height * 0.62
                rotation: 45
                radius: width * 0.5
                color: "transparent"; border.color: icon.color; border.width: 1.6
                // a leaf: two opposite corners rounded, two pointed
                Rectangle { x: 0; y: parent.height - height; width: parent.width / 2; height: parent.height / 2; color: Style.windowBackground; border.width: 0
                    Rectangle { anchors.left: parent.left; width: 1.6; height: parent.height; color: icon.color }
                    Rectangle { anchors.bottom: parent.bottom; height: 1.6; width: parent.width; color: icon.color } }
                Rectangle { x: parent.width - width; y: 0; width: parent.width / 2; height: parent.height / 2; color: Style.windowBackground; border.width: 0
                    Rectangle { anchors.right: parent.right; width: 1.6; height: parent.height; color: icon.color }
                    Rectangle { anchors.top: parent.top; height: 1.6; width: parent.width; color: icon.color } }
            }
            Rectangle {
                anchors.centerIn: parent; width: 1.6; height: parent.height * 0.8; rotation: 45; color: icon.color
            }
        }
    }
    Component {
        id: ellipsis
        Rectangle {
            radius: width / 2
            color: "transparent"; border.color: icon.color; border.width: 1.3
            Row {
                anchors.centerIn: parent
                spacing: parent.width * 0.1
                Repeater {
                    model: 3
                    Rectangle { width: icon.width * 0.13; height: width; radius: width / 2; color: icon.color }
                }
            }
        }
    }
}
