import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// The explanation of the current tutorial target with the counter and the step buttons.
Item {
    id: bubble

    required property OnboardingSession session

    implicitHeight: content.implicitHeight + 28

    // A soft shadow: black at about a third, spread over 10 points.
    Repeater {
        model: 5
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 2
            radius: 12 + (index + 1) * 2
            color: "transparent"
            border.color: Qt.rgba(0, 0, 0, 0.33 / (index + 2))
            border.width: 2
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Style.windowBackground
        border.color: Style.accent
        border.width: 1.5
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Label {
            objectName: "explanation"
            Layout.fillWidth: true
            text: bubble.session.tutorialText
            font.pixelSize: Style.body
            wrapMode: Text.Wrap
            color: Style.primary
        }

        RowLayout {
            Layout.fillWidth: true

            Label {
                objectName: "counter"
                text: (bubble.session.tutorialIndex + 1) + " / " + bubble.session.tutorialCount
                font.pixelSize: Style.callout
                color: Style.secondary
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "tutorialBackButton"
                text: qsTr("戻る")
                onClicked: bubble.session.tutorialBack()
            }
            Button {
                objectName: "tutorialForwardButton"
                text: bubble.session.tutorialIsLast ? qsTr("はじめる") : qsTr("次へ")
                highlighted: true
                onClicked: bubble.session.tutorialForward()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: bubble.session.tutorialForward()
    }
}
