import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Onboarding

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

        // The page takes the room above the buttons; on a window made smaller to fit a short
        // screen it scrolls, and the buttons stay in view.
        Flickable {
            id: pageArea
            objectName: "pageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            contentWidth: width
            contentHeight: page.height
            readonly property bool scrolls: contentHeight > height
            interactive: scrolls
            clip: scrolls
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            ScrollBar.vertical: ScrollBar {
                policy: pageArea.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Loader {
                id: page
                objectName: "page"
                width: pageArea.width - (pageArea.scrolls ? 12 : 0)
                height: item ? item.implicitHeight : 0
                sourceComponent: [welcomePage, permissionsPage, tutorialPage][view.session.step]
                onSourceComponentChanged: pageArea.contentY = 0
            }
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
