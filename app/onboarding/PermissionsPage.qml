import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// The permission guide: one row per permission, and help while it is missing. What it says
// follows what the permission stands on in this session (X11, KDE Plasma's Wayland session, or a
// desktop not supported yet).
ColumnLayout {
    id: page

    required property OnboardingSession session
    readonly property string subject: session.permissionSubject

    spacing: 10

    Label {
        objectName: "permissionHeading"
        // X11 and KWin ask for no permission: what is checked is what moves the windows.
        text: page.subject === "unsupportedDesktop" ? qsTr("このデスクトップにはまだ対応していません")
            : page.subject === "kwinScripting" ? qsTr("KWin のスクリプト機能の確認")
            : page.subject === "gnomeExtension" ? qsTr("GNOME Shell の拡張機能の確認")
            : qsTr("ウィンドウマネージャーの確認")
        font.pixelSize: Style.title2
        font.bold: true
        color: Style.primary
    }
    Label {
        Layout.fillWidth: true
        objectName: "permissionIntro"
        text: page.subject === "unsupportedDesktop" ? page.session.unsupportedDesktopText
            : page.subject === "kwinScripting"
              ? WordSafeText.wordSafe(qsTr("KDE Plasma の Wayland セッションでは、KWin のスクリプトを通して他のアプリのウィンドウを読み取って動かします。ここでは、KWin のスクリプト機能に D-Bus で届くかを確かめています。"))
            : page.subject === "gnomeExtension"
              ? WordSafeText.wordSafe(qsTr("GNOME の Wayland セッションでは、Layout Vantrel の GNOME Shell 拡張機能を通して他のアプリのウィンドウを読み取って動かします。一度だけ有効にしてください。新しく入れた拡張機能は、ログインし直すと読み込まれます。"))
              : WordSafeText.wordSafe(qsTr("他のアプリのウィンドウの位置を読み取って動かすために、EWMHに対応したウィンドウマネージャー（X11）が必要です。"))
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
            subject: page.subject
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
            text: page.subject === "unsupportedDesktop"
                  ? WordSafeText.wordSafe(qsTr("「ヘルプ」を押すと、対応しているデスクトップを説明するページが開きます。"))
                  : page.subject === "gnomeExtension"
                  ? WordSafeText.wordSafe(qsTr("「許可する」を押すと、拡張機能を有効にします。使えるようになると、この画面は自動で更新されます。"))
                  : WordSafeText.wordSafe(qsTr("「許可する」を押すと、必要なものを説明するヘルプが開きます。許可すると、この画面は自動で更新されます。"))
            font.pixelSize: Style.body
            wrapMode: Text.Wrap
            color: Style.primary
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            // What the X11 layer needs: an X11 session and a window manager that lists and moves
            // windows (EWMH); on KDE Plasma's Wayland session, KWin answering on the session bus.
            Label {
                text: page.subject === "unsupportedDesktop" ? qsTr("使い続けるには")
                    : page.subject === "kwinScripting" ? qsTr("「応答がありません」のままのときは")
                    : page.subject === "gnomeExtension" ? qsTr("「有効になっていません」のままのときは")
                    : qsTr("「未許可」のままのときは")
                font.pixelSize: Style.body
                font.weight: Font.DemiBold
                color: Style.primary
            }
            BulletLine {
                objectName: "firstCheck"
                text: page.subject === "unsupportedDesktop" ? qsTr("X11のセッションか、KDE Plasma の Wayland セッションでログインし直す")
                    : page.subject === "kwinScripting" ? qsTr("KDE Plasma の Wayland セッションでログインしているか確かめる")
                    : page.subject === "gnomeExtension" ? qsTr("ログアウトしてログインし直す（新しい拡張機能はそのとき読み込まれます）")
                    : qsTr("X11のセッションでログインしているか確かめる")
            }
            BulletLine {
                visible: page.subject !== "unsupportedDesktop"
                text: page.subject === "kwinScripting" ? qsTr("KWin が動いていて、ほかのプログラムが Layout Vantrel の D-Bus の名前を使っていないか確かめる")
                    : page.subject === "gnomeExtension" ? qsTr("「拡張機能」アプリで Layout Vantrel が有効になっているか確かめる")
                    : qsTr("EWMHに対応したウィンドウマネージャー（Openbox、Xfwm、KWinなど）が動いているか確かめる")
            }
        }
        Button {
            objectName: "helpButton"
            text: page.subject === "gnomeExtension" ? qsTr("拡張機能を有効にする") : qsTr("ヘルプを開く")
            font.pixelSize: Style.body
            // The permission's page is the shipped help (on GNOME: the extension is turned on);
            // asking for it also looks again.
            onClicked: page.session.grant(0)
        }
    }
}
