import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.FirstRun

// The three onboarding pages with their progress, the page buttons and, on the tutorial page,
// the tutorial overlay over everything.
Item {
    id: view

    required property OnboardingSession session

    implicitWidth: 560
    implicitHeight: 740

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ProgressBar {
            objectName: "progress"
            Layout.fillWidth: true
            from: 0
            to: view.session.stepCount
            value: view.session.step + 1
        }

        Loader {
            id: page
            objectName: "page"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            sourceComponent: [welcomePage, permissionsPage, tutorialPage][view.session.step]
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }

        RowLayout {
            objectName: "pageButtons"
            Layout.fillWidth: true
            visible: view.session.step !== 2

            Button {
                objectName: "backButton"
                text: qsTr("戻る")
                visible: !view.session.isFirst
                onClicked: view.session.back()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: nextButton
                objectName: "nextButton"
                text: qsTr("次へ")
                highlighted: true
                enabled: view.session.canGoNext
                onClicked: view.session.next()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.session.step !== 2 && nextButton.enabled
        onActivated: view.session.next()
    }

    Component {
        id: welcomePage
        WelcomePage {}
    }
    Component {
        id: permissionsPage
        PermissionsPage {
            session: view.session
        }
    }
    Component {
        id: tutorialPage
        TutorialPage {}
    }

    Loader {
        objectName: "tutorialOverlayLoader"
        anchors.fill: parent
        active: view.session.step === 2 && page.item !== null
        sourceComponent: TutorialOverlay {
            objectName: "tutorialOverlay"
            session: view.session
            targets: page.item && page.item.targets ? page.item.targets : ({})
        }
    }
}
