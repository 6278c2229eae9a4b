import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// The permission guide: one row per permission, and help while it is missing.
ColumnLayout {
    id: page

    required property OnboardingSession session

    spacing: 10

    Label {
        // X11 asks for no permission: what is checked is the window manager.
        text: qsTr("ウィンドウマネージャーの確認")
        font.pixelSize: Style.title2
        font.bold: true
        color: Style.primary
    }
    Label {
        Layout.fillWidth: true
        text: WordSafeText.wordSafe(qsTr("他のアプリのウィンドウの位置を読み取って動かすために、EWMHに対応したウィンドウマネージャー（X11）が必要です。"))
        font.pixelSize: Style.body
        wrapMode: Text.Wrap
        color: Style.primary
    }

    Repeater {
        model: page.session.permissionRows
        PermissionRowView {
            required property var modelData
            required property int index
            objectName: "permissionRow" + index
            Layout.fillWidth: true
            granted: modelData.granted
            onClicked: page.session.grant(index)
        }
    }

    Label {
        objectName: "readyLabel"
        visible: page.session.permissionReady
        text: qsTr("準備ができました。")
        font.pixelSize: Style.body
        color: Style.green
    }

    // Said once the way on is open; closing onboarding the first time turns the start at login on.
    Label {
        objectName: "autostartNote"
        visible: page.session.permissionReady && page.session.firstRun
        Layout.fillWidth: true
        text: WordSafeText.wordSafe(qsTr("はじめにを閉じると、ログイン時に自動で起動するよう設定します。パネルの「ログイン時に起動」で、いつでも切り替えられます。"))
        font.pixelSize: Style.body
        wrapMode: Text.Wrap
        color: Style.primary
    }

    ColumnLayout {
        objectName: "permissionHelp"
        visible: !page.session.permissionReady
        spacing: 10
        Layout.fillWidth: true

        Label {
            Layout.fillWidth: true
            text: WordSafeText.wordSafe(qsTr("「許可する」を押すと、必要なものを説明するヘルプが開きます。許可すると、この画面は自動で更新されます。"))
            font.pixelSize: Style.body
            wrapMode: Text.Wrap
            color: Style.primary
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            // What the X11 layer needs: an X11 session and a window manager that lists and moves
            // windows (EWMH).
            Label {
                text: qsTr("「未許可」のままのときは")
                font.pixelSize: Style.body
                font.weight: Font.DemiBold
                color: Style.primary
            }
            BulletLine {
                text: qsTr("X11のセッションでログインしているか確かめる")
            }
            BulletLine {
                text: qsTr("EWMHに対応したウィンドウマネージャー（Openbox、Xfwm、KWinなど）が動いているか確かめる")
            }
        }
        Button {
            objectName: "helpButton"
            text: qsTr("ヘルプを開く")
            font.pixelSize: Style.body
            // The permission's page is the shipped help; asking for it also looks again.
            onClicked: page.session.grant(0)
        }
    }
}
