import QtQuick
import Vantrel.Onboarding

// The application's icon: a panel of arranged windows.
Rectangle {
    id: appIcon

    implicitWidth: 84
    implicitHeight: 84
    radius: width * 0.22
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#4c8df6" }
        GradientStop { position: 1.0; color: "#2a5fc4" }
    }

    Rectangle {
        x: parent.width * 0.16; y: parent.height * 0.2
        width: parent.width * 0.4; height: parent.height * 0.6
        radius: parent.width * 0.05
        color: "white"; opacity: 0.95
    }
    Rectangle {
        x: parent.width * 0.6; y: parent.height * 0.2
        width: parent.width * 0.24; height: parent.height * 0.27
        radius: parent.width * 0.05
        color: "white"; opacity: 0.8
    }
    Rectangle {
        x: parent.width * 0.6; y: parent.height * 0.53
        width: parent.width * 0.24; height: parent.height * 0.27
        radius: parent.width * 0.05
        color: "white"; opacity: 0.8
    }
}
