import QtQuick
import QtQuick.Window
import Vantrel.Common
import Vantrel.Onboarding

// The onboarding window; its controller fixes the size, the title and the buttons of the frame.
Window {
    id: window

    required property OnboardingSession session

    width: 560
    height: 740
    title: "Layout Vantrel"
    color: Style.windowBackground

    OnboardingView {
        anchors.fill: parent
        session: window.session
    }
}
