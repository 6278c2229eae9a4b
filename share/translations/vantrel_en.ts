<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>AppModel</name>
    <message>
        <source>ほかのプログラムが配置ファイルを使用中です。空くのを待っています…</source>
        <translation>Another program is using the layout file; waiting for it…</translation>
    </message>
    <message>
        <source>名前が長すぎます（%1文字まで）</source>
        <translation>The name is too long (at most %1 characters)</translation>
    </message>
    <message>
        <source>配置ファイルを読み込めなかったため、%1 として保管しました</source>
        <translation>The layout file could not be read; it was kept as %1</translation>
    </message>
    <message>
        <source>配置ファイル %1 を読み込めません。直るまでは前の一覧のままです</source>
        <translation>The layout file %1 cannot be read; the list stays as it was until the file is fixed</translation>
    </message>
</context>
<context>
    <name>ApplyPill</name>
    <message>
        <source>適用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>ApplyUndoOffer</name>
    <message>
        <source>「%1」を自動で適用しました</source>
        <translation>Applied “%1” automatically</translation>
    </message>
    <message numerus="yes">
        <source>ディスプレイの変化に合わせて、%nウィンドウを移動しました。</source>
        <translation>
            <numerusform>Moved %n window to suit the displays.</numerusform>
            <numerusform>Moved %n windows to suit the displays.</numerusform>
        </translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
</context>
<context>
    <name>ControlServer</name>
    <message>
        <source>読み取れない要求です</source>
        <translation>unreadable request</translation>
    </message>
</context>
<context>
    <name>DisplayCaption</name>
    <message>
        <source>ディスプレイ%1</source>
        <translation>Display %1</translation>
    </message>
    <message>
        <source>メイン</source>
        <translation>Main</translation>
    </message>
</context>
<context>
    <name>HotKeyEditorCard</name>
    <message>
        <source>%1 は「%2」のショートカットです</source>
        <translation>%1 is the shortcut of “%2”</translation>
    </message>
    <message>
        <source>「</source>
        <comment>shortcut editor title</comment>
        <translation>Shortcut for “</translation>
    </message>
    <message>
        <source>」のショートカット</source>
        <translation>”</translation>
    </message>
    <message>
        <source>キーを押してください…</source>
        <translation>Press a key…</translation>
    </message>
    <message>
        <source>Super Alt Ctrl Shift のどれかと一緒に押してください。Escでやめます</source>
        <translation>Press it together with Super, Alt, Ctrl or Shift. Esc cancels</translation>
    </message>
    <message>
        <source>解除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 は他で使用中</source>
        <translation>%1 is in use elsewhere</translation>
    </message>
    <message>
        <source>%1 は文字の入力に使うため、ショートカットにできません。Ctrl、Alt、Super のどれかと組み合わせてください</source>
        <translation>%1 types text, so it cannot be a shortcut: combine it with Ctrl, Alt or Super</translation>
    </message>
</context>
<context>
    <name>InfoSwitch</name>
    <message>
        <source>「%1」の説明</source>
        <translation>Explanation of “%1”</translation>
    </message>
</context>
<context>
    <name>MenuContent</name>
    <message>
        <source>使い方: 配置を整えて保存 → 崩れたら「適用」で元に戻します</source>
        <translation>How to use: arrange your windows and save → when things get out of place, “Apply” puts them back</translation>
    </message>
    <message>
        <source>保存した配置はまだありません</source>
        <translation>No saved layouts yet</translation>
    </message>
    <message>
        <source>新しい配置の名前</source>
        <translation>Name of the new layout</translation>
    </message>
    <message>
        <source>現在の配置を保存</source>
        <translation>Save Current Arrangement</translation>
    </message>
    <message>
        <source>ディスプレイをつないだ・外したとき、配置を自動で戻す</source>
        <translation>Restore the layout when displays are connected or disconnected</translation>
    </message>
    <message>
        <source>外部ディスプレイをつないだり外したり、スリープから復帰したりしたとき、その時のディスプレイの組み合わせで保存した配置があれば、自動で適用します。</source>
        <translation>When you connect or disconnect a display, or the computer wakes from sleep, a layout saved for the displays connected at that moment is applied automatically.</translation>
    </message>
    <message>
        <source>デスクトップをまたいで適用する</source>
        <translation>Apply across desktops</translation>
    </message>
    <message>
        <source>仮想デスクトップで複数のデスクトップ（ワークスペース）を使っている方向けの設定です。オンにすると、適用時に、他のデスクトップにあるウィンドウも今のデスクトップへ集めて並べます。デスクトップを1つしか使っていない場合は、オフのままで問題ありません。</source>
        <translation>For those who use several virtual desktops (workspaces). When on, applying a layout also gathers windows from other desktops onto the current one and arranges them. If you use only one desktop, you can leave it off.</translation>
    </message>
    <message>
        <source>オン: 保存したアプリのウィンドウを、他のデスクトップからも今のデスクトップへ集めます</source>
        <translation>On: windows of the saved applications are gathered from other desktops onto the current one</translation>
    </message>
    <message>
        <source>オフ: 今のデスクトップのウィンドウだけを保存・適用します</source>
        <translation>Off: only the windows of the current desktop are saved and applied</translation>
    </message>
    <message>
        <source>はじめに（使い方）を見る</source>
        <translation>Show the introduction (how to use)</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>ログイン時に起動</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>ログインしたときに Layout Vantrel を自動で起動します。起動していないあいだは、ディスプレイをつないだ・外したときの自動の復元やショートカットは働きません。</source>
        <translation>Starts Layout Vantrel automatically when you log in. While it is not running, the automatic restore on connecting or disconnecting displays and the shortcuts do not work.</translation>
    </message>
    <message>
        <source>」を削除しました</source>
        <translation>” was deleted</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>「</source>
        <comment>deletion note</comment>
        <translation>“</translation>
    </message>
    <message>
        <source>自動で適用したときに通知する</source>
        <translation>Notify when a layout is applied automatically</translation>
    </message>
    <message>
        <source>ディスプレイの変化やスリープからの復帰で配置を自動で適用したとき、どの配置で何ウィンドウを動かしたかをデスクトップの通知で知らせます。通知の「元に戻す」で、動かす前の位置に戻せます。</source>
        <translation>When a layout is applied automatically after the displays change or the computer wakes, a desktop notification says which layout moved how many windows. Its “Undo” puts them back where they were.</translation>
    </message>
</context>
<context>
    <name>MenuReplica</name>
    <message>
        <source>仕事</source>
        <translation>Work</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>新しい配置の名前</source>
        <translation>Name of the new layout</translation>
    </message>
    <message>
        <source>現在の配置を保存</source>
        <translation>Save Current Arrangement</translation>
    </message>
    <message>
        <source>ディスプレイをつないだ・外したとき、配置を自動で戻す</source>
        <translation>Restore the layout when displays are connected or disconnected</translation>
    </message>
    <message>
        <source>デスクトップをまたいで適用する</source>
        <translation>Apply across desktops</translation>
    </message>
</context>
<context>
    <name>MoveToApplications</name>
    <message>
        <source>「アプリケーション」フォルダへ移動しますか？</source>
        <translation>Move to the “Applications” folder?</translation>
    </message>
    <message>
        <source>「アプリケーション」へ移動</source>
        <translation>Move to “Applications”</translation>
    </message>
    <message>
        <source>移動しない</source>
        <translation>Don&apos;t Move</translation>
    </message>
    <message>
        <source>今後は確認しない</source>
        <translation>Do not ask again</translation>
    </message>
    <message>
        <source>移動できませんでした</source>
        <translation>Could not move</translation>
    </message>
    <message>
        <source>ファイルマネージャーで「アプリケーション」フォルダを開きました。Layout Vantrel をドラッグして入れてから、起動し直してください。</source>
        <translation>The “Applications” folder is open in the file manager. Drag Layout Vantrel into it, then start it again.</translation>
    </message>
    <message>
        <source>Layout Vantrel を「アプリケーション」フォルダにコピーして、そこから起動し直します。いまの場所のままだと、アプリケーションメニューに表示されません。</source>
        <translation>Layout Vantrel will copy itself into the “Applications” folder and start again from there. In its current place, it does not appear in the applications menu.</translation>
    </message>
</context>
<context>
    <name>OnboardingSession</name>
    <message>
        <source>配置を整えたら、ここに名前を入れて保存します</source>
        <translation>Once the windows are arranged, type a name here and save</translation>
    </message>
    <message>
        <source>保存した配置の「適用」を押すと、ウィンドウが元の位置に戻ります</source>
        <translation>“Apply” on a saved layout moves the windows back to where they were</translation>
    </message>
    <message>
        <source>「…」からは、プレビュー、現在の配置での上書き、名前の変更、ショートカットの設定、削除ができます</source>
        <translation>“…” offers the preview, overwriting with the current arrangement, renaming, setting a shortcut and deleting</translation>
    </message>
    <message>
        <source>外部ディスプレイをつないだり外したりしたときに、自動で元に戻すスイッチです</source>
        <translation>This switch restores the layout by itself when displays are connected or disconnected</translation>
    </message>
    <message>
        <source>標準では、今表示しているデスクトップのウィンドウだけが対象です。「デスクトップをまたいで適用する」をオンにすると、他のデスクトップのウィンドウも集められます。</source>
        <translation>By default, only the windows of the desktop shown now take part. Turn on “Apply across desktops” to gather the windows of other desktops too.</translation>
    </message>
</context>
<context>
    <name>OnboardingView</name>
    <message>
        <source>戻る</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>次へ</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>OverwritePanel</name>
    <message>
        <source>「</source>
        <comment>overwrite question</comment>
        <translation>“</translation>
    </message>
    <message>
        <source>」はすでにあります。上書きしますか？</source>
        <translation>” already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>上書きする</source>
        <translation>Overwrite</translation>
    </message>
</context>
<context>
    <name>PermissionRowView</name>
    <message>
        <source>許可済み</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>未許可</source>
        <translation>Not allowed</translation>
    </message>
    <message>
        <source>許可する</source>
        <translation>Allow</translation>
    </message>
    <message>
        <source>ウィンドウマネージャー</source>
        <translation>Window manager</translation>
    </message>
    <message>
        <source>KWin のスクリプト</source>
        <translation>KWin scripting</translation>
    </message>
    <message>
        <source>このデスクトップ</source>
        <translation>This desktop</translation>
    </message>
    <message>
        <source>未対応</source>
        <translation>Not supported</translation>
    </message>
    <message>
        <source>使えます</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>応答がありません</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>GNOME Shell の拡張機能</source>
        <translation>GNOME Shell extension</translation>
    </message>
    <message>
        <source>有効になっていません</source>
        <translation>Not enabled</translation>
    </message>
</context>
<context>
    <name>PermissionSection</name>
    <message>
        <source>ヘルプを開く</source>
        <translation>Open Help</translation>
    </message>
    <message>
        <source>EWMHに対応したウィンドウマネージャー（X11）が必要です</source>
        <translation>A window manager that supports EWMH (X11) is needed</translation>
    </message>
</context>
<context>
    <name>PermissionStatus</name>
    <message>
        <source>GNOME Shell の拡張機能を有効にしました。ログインし直すと使えるようになります</source>
        <translation>The GNOME Shell extension is enabled. It works after you log out and in again</translation>
    </message>
    <message>
        <source>GNOME Shell の拡張機能を有効にできませんでした。「拡張機能」アプリで Layout Vantrel を有効にしてください</source>
        <translation>The GNOME Shell extension could not be enabled. Enable Layout Vantrel in the Extensions app</translation>
    </message>
    <message>
        <source>GNOME Shell の拡張機能が必要です</source>
        <translation>GNOME Shell extension needed</translation>
    </message>
    <message>
        <source>拡張機能を有効にする</source>
        <translation>Enable the Extension</translation>
    </message>
</context>
<context>
    <name>PermissionsPage</name>
    <message>
        <source>ウィンドウマネージャーの確認</source>
        <translation>Window manager check</translation>
    </message>
    <message>
        <source>KWin のスクリプト機能の確認</source>
        <translation>KWin scripting check</translation>
    </message>
    <message>
        <source>他のアプリのウィンドウの位置を読み取って動かすために、EWMHに対応したウィンドウマネージャー（X11）が必要です。</source>
        <translation>To read and move the windows of other applications, an EWMH window manager (X11) is needed.</translation>
    </message>
    <message>
        <source>準備ができました。</source>
        <translation>All set.</translation>
    </message>
    <message>
        <source>はじめにを閉じると、ログイン時に自動で起動するよう設定します。パネルの「ログイン時に起動」で、いつでも切り替えられます。</source>
        <translation>Closing the introduction sets Layout Vantrel to start at login. You can switch this at any time with “Start at login” in the panel.</translation>
    </message>
    <message>
        <source>「許可する」を押すと、必要なものを説明するヘルプが開きます。許可すると、この画面は自動で更新されます。</source>
        <translation>“Allow” opens the help that explains what is needed. Once it is in place, this page updates by itself.</translation>
    </message>
    <message>
        <source>「未許可」のままのときは</source>
        <translation>If it stays “Not allowed”</translation>
    </message>
    <message>
        <source>X11のセッションでログインしているか確かめる</source>
        <translation>Check that you are logged in to an X11 session</translation>
    </message>
    <message>
        <source>EWMHに対応したウィンドウマネージャー（Openbox、Xfwm、KWinなど）が動いているか確かめる</source>
        <translation>Check that a window manager that supports EWMH (Openbox, Xfwm, KWin and others) is running</translation>
    </message>
    <message>
        <source>ヘルプを開く</source>
        <translation>Open Help</translation>
    </message>
    <message>
        <source>このデスクトップにはまだ対応していません</source>
        <translation>This desktop is not supported yet</translation>
    </message>
    <message>
        <source>KDE Plasma の Wayland セッションでは、KWin のスクリプトを通して他のアプリのウィンドウを読み取って動かします。ここでは、KWin のスクリプト機能に D-Bus で届くかを確かめています。</source>
        <translation>On a KDE Plasma Wayland session, other apps&apos; windows are read and moved through a KWin script. This checks that KWin&apos;s scripting can be reached over D-Bus.</translation>
    </message>
    <message>
        <source>「ヘルプ」を押すと、対応しているデスクトップを説明するページが開きます。</source>
        <translation>Press “Help” to open a page about the supported desktops.</translation>
    </message>
    <message>
        <source>使い続けるには</source>
        <translation>To go on</translation>
    </message>
    <message>
        <source>「応答がありません」のままのときは</source>
        <translation>If it stays at “No answer”</translation>
    </message>
    <message>
        <source>X11のセッションか、KDE Plasma の Wayland セッションでログインし直す</source>
        <translation>Log in again with an X11 session or a KDE Plasma Wayland session</translation>
    </message>
    <message>
        <source>KDE Plasma の Wayland セッションでログインしているか確かめる</source>
        <translation>Check that you are logged in to a KDE Plasma Wayland session</translation>
    </message>
    <message>
        <source>KWin が動いていて、ほかのプログラムが Layout Vantrel の D-Bus の名前を使っていないか確かめる</source>
        <translation>Check that KWin is running and that no other program holds Layout Vantrel&apos;s D-Bus name</translation>
    </message>
    <message>
        <source>GNOME Shell の拡張機能の確認</source>
        <translation>Checking the GNOME Shell Extension</translation>
    </message>
    <message>
        <source>GNOME の Wayland セッションでは、Layout Vantrel の GNOME Shell 拡張機能を通して他のアプリのウィンドウを読み取って動かします。一度だけ有効にしてください。新しく入れた拡張機能は、ログインし直すと読み込まれます。</source>
        <translation>On a GNOME Wayland session, Layout Vantrel reads and moves other apps&apos; windows through its GNOME Shell extension. Enable it once. A newly installed extension is loaded when you log in again.</translation>
    </message>
    <message>
        <source>「許可する」を押すと、拡張機能を有効にします。使えるようになると、この画面は自動で更新されます。</source>
        <translation>Press “Allow” to enable the extension. This screen updates by itself once it works.</translation>
    </message>
    <message>
        <source>「有効になっていません」のままのときは</source>
        <translation>If it still says “Not enabled”</translation>
    </message>
    <message>
        <source>ログアウトしてログインし直す（新しい拡張機能はそのとき読み込まれます）</source>
        <translation>Log out and in again (a new extension is loaded then)</translation>
    </message>
    <message>
        <source>「拡張機能」アプリで Layout Vantrel が有効になっているか確かめる</source>
        <translation>Check that Layout Vantrel is enabled in the Extensions app</translation>
    </message>
    <message>
        <source>拡張機能を有効にする</source>
        <translation>Enable the Extension</translation>
    </message>
</context>
<context>
    <name>PreviewDisplayItem</name>
    <message numerus="yes">
        <source>ほか%nウィンドウは省略</source>
        <translation>
            <numerusform>%n more window not shown</numerusform>
            <numerusform>%n more windows not shown</numerusform>
        </translation>
    </message>
    <message>
        <source>未接続のディスプレイ（メイン画面に退避します）</source>
        <translation>Display not connected (its windows go to the main display)</translation>
    </message>
</context>
<context>
    <name>PreviewView</name>
    <message>
        <source>「</source>
        <comment>preview title</comment>
        <translation>Preview of “</translation>
    </message>
    <message>
        <source>」のプレビュー</source>
        <translation>”</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>適用すると、ウィンドウはこの位置に並びます</source>
        <translation>Applying puts the windows in these places</translation>
    </message>
    <message>
        <source>この配置を適用</source>
        <translation>Apply this layout</translation>
    </message>
</context>
<context>
    <name>RenamePanel</name>
    <message>
        <source>「</source>
        <comment>rename panel title</comment>
        <translation>New name for “</translation>
    </message>
    <message>
        <source>」の新しい名前</source>
        <translation>”</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>変更</source>
        <translation>Rename</translation>
    </message>
</context>
<context>
    <name>TrayPanel</name>
    <message>
        <source>パネルを開く</source>
        <translation>Open Panel</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Layout Vantrel のパネル</source>
        <translation>Layout Vantrel panel</translation>
    </message>
    <message numerus="yes">
        <source>その他のレイアウト（%n）…</source>
        <translation>
            <numerusform>%n more layout…</numerusform>
            <numerusform>%n more layouts…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TutorialBubble</name>
    <message>
        <source>戻る</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>はじめる</source>
        <translation>Get started</translation>
    </message>
    <message>
        <source>次へ</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>TutorialPage</name>
    <message>
        <source>使い方</source>
        <translation>How to use</translation>
    </message>
</context>
<context>
    <name>UpdateSection</name>
    <message>
        <source>更新を自動で確認する</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>今すぐ更新を確認</source>
        <translation>Check for Updates Now</translation>
    </message>
    <message>
        <source>このビルドには更新の確認先が設定されていないため、更新は確認できません。</source>
        <translation>This build has no update source, so updates cannot be checked.</translation>
    </message>
</context>
<context>
    <name>UpdateWindow</name>
    <message>
        <source>ソフトウェア・アップデート</source>
        <translation>Software Update</translation>
    </message>
    <message>
        <source>更新を確認しています…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>Layout Vantrel は最新です</source>
        <translation>Layout Vantrel is up to date</translation>
    </message>
    <message>
        <source>新しいバージョン %1 があります</source>
        <translation>A new version %1 is available</translation>
    </message>
    <message>
        <source>バージョン %1 をダウンロードしています…</source>
        <translation>Downloading version %1…</translation>
    </message>
    <message>
        <source>バージョン %1 をダウンロードしました</source>
        <translation>Version %1 has been downloaded</translation>
    </message>
    <message>
        <source>更新を確認できませんでした</source>
        <translation>Could not check for updates</translation>
    </message>
    <message>
        <source>お使いのバージョン %1 が最新のバージョンです。</source>
        <translation>Your version %1 is the latest version.</translation>
    </message>
    <message>
        <source>お使いのバージョンは %1 です。</source>
        <translation>You have version %1.</translation>
    </message>
    <message>
        <source>ダウンロード</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>UpdaterBridge</name>
    <message>
        <source>更新を確認できませんでした（%1）</source>
        <translation>Could not check for updates (%1)</translation>
    </message>
    <message>
        <source>更新情報の形式が正しくありません</source>
        <translation>The update information is not in the expected form</translation>
    </message>
    <message>
        <source>Layout Vantrel の新しいバージョン</source>
        <translation>A new version of Layout Vantrel</translation>
    </message>
    <message>
        <source>バージョン %1 を入手できます。メニューの「今すぐ更新を確認」からダウンロードできます。</source>
        <translation>Version %1 is available. Download it with “Check for Updates Now” in the menu.</translation>
    </message>
    <message>
        <source>ダウンロードできませんでした（%1 に書き込めません）</source>
        <translation>The download failed (cannot write to %1)</translation>
    </message>
    <message>
        <source>ダウンロードできませんでした（%1）</source>
        <translation>The download failed (%1)</translation>
    </message>
    <message>
        <source>ダウンロードしたファイルの大きさが更新情報と合わないため、削除しました</source>
        <translation>The downloaded file did not have the size the update information gives, so it was deleted</translation>
    </message>
    <message>
        <source>署名が正しくないため、ダウンロードしたファイルを削除しました</source>
        <translation>The downloaded file&apos;s signature is not valid, so it was deleted</translation>
    </message>
    <message>
        <source>ダウンロードしたファイルを保存できませんでした</source>
        <translation>The downloaded file could not be saved</translation>
    </message>
    <message>
        <source>このビルドには更新の確認先が設定されていません。</source>
        <translation>This build has no update source.</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Layout Vantrelへようこそ</source>
        <translation>Welcome to Layout Vantrel</translation>
    </message>
    <message>
        <source>ウィンドウの配置を、ワンクリックで元通りに。</source>
        <translation>Your window layout, restored in one click.</translation>
    </message>
    <message>
        <source>Layout Vantrelは、いま開いているウィンドウの並びを覚えておくツールです。外部ディスプレイをつないだり外したり、スリープから戻ったりして画面がごちゃごちゃになっても、ボタンひとつで、いつもの配置に戻せます。</source>
        <translation>Layout Vantrel remembers how your open windows are arranged. When plugging or unplugging a display or waking from sleep leaves your screen in a mess, one button puts everything back where it belongs.</translation>
    </message>
    <message>
        <source>会議の画面共有やプレゼンのためにウィンドウを動かしても、作業に戻るときは、ボタンひとつで、いつもの形に。</source>
        <translation>Moved your windows around to share your screen in a meeting or to give a talk? One button brings back your usual arrangement when you return to work.</translation>
    </message>
    <message>
        <source>整えて、保存。崩れたら、適用。</source>
        <translation>Arrange, save. Out of place? Apply.</translation>
    </message>
    <message>
        <source>まとめて元通り</source>
        <translation>Everything back at once</translation>
    </message>
    <message>
        <source>開いているアプリのウィンドウの位置とサイズを、まとめて記憶・復元します。</source>
        <translation>Remembers and restores the position and size of every open application window at once.</translation>
    </message>
    <message>
        <source>ディスプレイの抜き差しに強い</source>
        <translation>Ready for displays coming and going</translation>
    </message>
    <message>
        <source>外部ディスプレイの並べ方が変わっても、各画面の中での位置で復元します。つなぐだけで自動で元通りにもできます。</source>
        <translation>Even when displays are rearranged, windows return to their place on each screen. Plugging a display in can restore the layout by itself.</translation>
    </message>
    <message>
        <source>用途ごとに使い分け</source>
        <translation>One layout for each task</translation>
    </message>
    <message>
        <source>「仕事」「作図」「プライベート」のように名前を付けて、複数の配置を保存できます。ショートカットで一発適用もできます。</source>
        <translation>Save several layouts under names such as “Work”, “Drawing” or “Private”. A shortcut applies one in a single keystroke.</translation>
    </message>
    <message>
        <source>軽くて、シンプル</source>
        <translation>Light and simple</translation>
    </message>
    <message>
        <source>トレイに常駐するだけ。アカウント登録は不要で、データはこのコンピューターの中だけに保存されます。</source>
        <translation>It just sits in the tray. No account is needed, and your data stays on this computer.</translation>
    </message>
    <message>
        <source>トレイに出るこのアイコンから使います。</source>
        <translation>You use it from this icon in the tray.</translation>
    </message>
    <message>
        <source>標準では、今表示しているデスクトップのウィンドウが対象です。</source>
        <translation>By default, the windows of the desktop shown now are the ones saved and applied.</translation>
    </message>
</context>
<context>
    <name>WorkspaceRow</name>
    <message>
        <source>プレビュー</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>現在の配置で上書き</source>
        <translation>Overwrite with Current Arrangement</translation>
    </message>
    <message>
        <source>名前を変更…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>ショートカットを設定…</source>
        <translation>Set Shortcut…</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>足りないアプリも起動して適用</source>
        <translation>Apply and Start Missing Apps</translation>
    </message>
    <message>
        <source>適用するたびに足りないアプリも起動</source>
        <translation>Start Missing Apps Whenever Applied</translation>
    </message>
    <message>
        <source>%1 のその他の操作</source>
        <translation>More actions for %1</translation>
    </message>
    <message>
        <source>%1 を適用</source>
        <translation>Apply %1</translation>
    </message>
    <message>
        <source>開いたウィンドウも配置する</source>
        <translation>Also Place Windows as They Open</translation>
    </message>
    <message>
        <source>この組み合わせで自動適用</source>
        <translation>Apply Automatically for These Displays</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>X ディスプレイに接続できません</source>
        <translation>cannot connect to the X display</translation>
    </message>
    <message>
        <source>システムトレイが見つかりません。もう一度起動するとパネルを開きます</source>
        <translation>no system tray found; launch the application again to open the panel</translation>
    </message>
    <message>
        <source>起動中のインスタンスが応答しません</source>
        <translation>the running instance does not answer</translation>
    </message>
    <message>
        <source>別のインスタンスが起動中ですが応答しません</source>
        <translation>another instance is starting but does not answer</translation>
    </message>
    <message>
        <source>起動できません。インスタンスのロックを安全な場所に置けません（%1）</source>
        <translation>not started: the instance lock has no safe place (%1)</translation>
    </message>
    <message>
        <source>GNOME でトレイアイコンを表示するには AppIndicator 拡張機能（gnome-shell-extension-appindicator）が必要です</source>
        <translation>On GNOME the tray icon needs the AppIndicator extension (gnome-shell-extension-appindicator)</translation>
    </message>
</context>
<context>
    <name>vantrel</name>
    <message>
        <source>このデスクトップ（%1）にはまだ対応していません。対応しているのは X11 と %2 です</source>
        <translation>This desktop (%1) is not supported yet. Supported: X11 and %2</translation>
    </message>
    <message>
        <source>その名前はすでに使われています</source>
        <translation>That name is already in use</translation>
    </message>
    <message numerus="yes">
        <source>%1: %nウィンドウを保存</source>
        <translation>
            <numerusform>%1: saved %n window</numerusform>
            <numerusform>%1: saved %n windows</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %nウィンドウを移動</source>
        <translation>
            <numerusform>%1: moved %n window</numerusform>
            <numerusform>%1: moved %n windows</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（%nウィンドウは配置済み）</source>
        <translation>
            <numerusform> (%n was already in place)</numerusform>
            <numerusform> (%n were already in place)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>、%nウィンドウは配置できませんでした</source>
        <translation>
            <numerusform>, %n could not be placed</numerusform>
            <numerusform>, %n could not be placed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>、ほかのデスクトップの%nウィンドウはそのまま</source>
        <translation>
            <numerusform>, %n on another desktop was left</numerusform>
            <numerusform>, %n on other desktops were left</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: 適用中にディスプレイとの接続が切れました</source>
        <translation>%1: the connection to the display was lost while applying</translation>
    </message>
    <message>
        <source>ショートカット登録失敗: %1</source>
        <translation>Shortcut not registered: %1</translation>
    </message>
    <message>
        <source>「%1」を「%2」に変更しました</source>
        <translation>Renamed “%1” to “%2”</translation>
    </message>
    <message>
        <source>%1 は他で使用中</source>
        <translation>%1 is in use elsewhere</translation>
    </message>
    <message>
        <source>%1 は文字の入力に使うため、ショートカットにできません。Ctrl、Alt、Super のどれかと組み合わせてください</source>
        <translation>%1 types text, so it cannot be a shortcut: combine it with Ctrl, Alt or Super</translation>
    </message>
    <message>
        <source>%1 は「%2」のショートカットです</source>
        <translation>%1 is the shortcut of “%2”</translation>
    </message>
    <message>
        <source>変更を保存できませんでした</source>
        <translation>The change could not be saved</translation>
    </message>
    <message>
        <source>ほかのプログラムが配置ファイルを使用中のため、変更を保存できませんでした</source>
        <translation>The change could not be saved because another program is using the layout file</translation>
    </message>
    <message numerus="yes">
        <source>、%n個のアプリを起動</source>
        <translation>
            <numerusform>, started %n app</numerusform>
            <numerusform>, started %n apps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>、%nウィンドウを配置</source>
        <translation>
            <numerusform>, placed %n window</numerusform>
            <numerusform>, placed %n windows</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>、%nウィンドウは現れませんでした</source>
        <translation>
            <numerusform>, %n window did not appear</numerusform>
            <numerusform>, %n windows did not appear</numerusform>
        </translation>
    </message>
    <message>
        <source>、起動方法が見つからないアプリ: %1</source>
        <translation>, apps with no way to start them: %1</translation>
    </message>
    <message>
        <source>、起動できなかったアプリ: %1</source>
        <translation>, apps that could not be started: %1</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n個のアプリを起動中…</source>
        <translation>
            <numerusform>%1: starting %n app…</numerusform>
            <numerusform>%1: starting %n apps…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（%1/%nウィンドウを配置）</source>
        <translation>
            <numerusform> (%1/%n window placed)</numerusform>
            <numerusform> (%1/%n windows placed)</numerusform>
        </translation>
    </message>
    <message>
        <source>EWMHに対応したウィンドウマネージャー（X11）が必要です</source>
        <translation>A window manager that supports EWMH (X11) is needed</translation>
    </message>
    <message>
        <source>使い方は「vantrelctl %1 --help」で確かめられます。</source>
        <translation>Try &apos;vantrelctl %1 --help&apos;.</translation>
    </message>
    <message>
        <source>使い方は「vantrelctl --help」で確かめられます。</source>
        <translation>Try &apos;vantrelctl --help&apos;.</translation>
    </message>
    <message>
        <source>「%1」というコマンドはありません。</source>
        <translation>unknown command “%1”.</translation>
    </message>
    <message>
        <source>--all-desktops と --current-desktop は一緒に指定できません。</source>
        <translation>--all-desktops and --current-desktop exclude each other.</translation>
    </message>
    <message>
        <source>コマンド %1 に「%2」というオプションはありません。</source>
        <translation>the command %1 has no option “%2”.</translation>
    </message>
    <message>
        <source>「%1」というオプションはありません。</source>
        <translation>unknown option “%1”.</translation>
    </message>
    <message>
        <source>コマンドが指定されていません。</source>
        <translation>no command given.</translation>
    </message>
    <message>
        <source>コマンド %1 には引数が足りません。</source>
        <translation>the command %1 needs more arguments.</translation>
    </message>
    <message>
        <source>余分な引数「%1」があります（空白を含む名前は引用符で囲んでください）。</source>
        <translation>unexpected argument “%1” (a name with spaces must be quoted).</translation>
    </message>
    <message>
        <source>「%1」という名前の配置はありません。「%2」のことですか？</source>
        <translation>no layout is named “%1”. Did you mean “%2”?</translation>
    </message>
    <message>
        <source>「%1」という名前の配置はありません。保存した配置はまだありません。</source>
        <translation>no layout is named “%1”. No layout is saved yet.</translation>
    </message>
    <message>
        <source>「%1」という名前の配置はありません。</source>
        <translation>no layout is named “%1”.</translation>
    </message>
    <message>
        <source>%1 は配置のリストとして読めません</source>
        <translation>%1 is not a valid layout list</translation>
    </message>
    <message>
        <source>%1 はディレクトリです</source>
        <translation>%1 is a directory</translation>
    </message>
    <message>
        <source>%1 は名前付きパイプ（FIFO）で、通常のファイルではありません</source>
        <translation>%1 is a FIFO (named pipe), not a regular file</translation>
    </message>
    <message>
        <source>%1 はソケットで、通常のファイルではありません</source>
        <translation>%1 is a socket, not a regular file</translation>
    </message>
    <message>
        <source>%1 はデバイスで、通常のファイルではありません</source>
        <translation>%1 is a device, not a regular file</translation>
    </message>
    <message>
        <source>%1 は通常のファイルではありません</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>%1 を読み込めません（%2）</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>配置ファイル %1。ファイルはそのままにしてあります。</source>
        <translation>the workspace file %1; it was left as it is.</translation>
    </message>
    <message>
        <source>新しい名前が%1文字を超えています。配置の名前は%1文字までです。</source>
        <translation>the new name is longer than %1 characters, the longest a layout name may be.</translation>
    </message>
    <message>
        <source>名前が%1文字を超えています。配置の名前は%1文字までです。</source>
        <translation>the name is longer than %1 characters, the longest a layout name may be.</translation>
    </message>
    <message>
        <source>ウィンドウを読み取ることも動かすこともできません。このデスクトップ（Wayland の %1）にはまだ対応していません。Wayland ではウィンドウの一覧と移動はコンポジターにしかできず、Layout Vantrel が対応しているのは X11 のウィンドウマネージャーと %2 です。</source>
        <translation>cannot read or move windows: this desktop (%1 on Wayland) is not supported yet; on Wayland only the compositor may list and move windows, and Layout Vantrel works with X11 window managers and with %2.</translation>
    </message>
    <message>
        <source>Wayland のセッションでウィンドウを読み取ることも動かすこともできません: %1。</source>
        <translation>cannot read or move windows on the Wayland session: %1.</translation>
    </message>
    <message>
        <source>ウィンドウを読み取ることも動かすこともできません。X のディスプレイ（$DISPLAY）を開けないか、_NET_CLIENT_LIST と _NET_MOVERESIZE_WINDOW に対応した EWMH のウィンドウマネージャーが動いていません。</source>
        <translation>cannot read or move windows: no X display could be opened ($DISPLAY), or no EWMH window manager with _NET_CLIENT_LIST and _NET_MOVERESIZE_WINDOW runs on it.</translation>
    </message>
    <message>
        <source>保存した配置に、JSON で表せない座標があります。</source>
        <translation>a saved layout holds a coordinate that JSON cannot express.</translation>
    </message>
    <message>
        <source>「%1」という名前の配置はすでにあります。ウィンドウを置き換えるには --overwrite を付けてください（ショートカットはそのままです）。</source>
        <translation>a layout named “%1” already exists; add --overwrite to replace its windows (it keeps its shortcut).</translation>
    </message>
    <message>
        <source>名前が空です。</source>
        <translation>the name is empty.</translation>
    </message>
    <message>
        <source>「%1」を適用している間に X のディスプレイとの接続が切れました。それまでに動かせなかったウィンドウはそのままです。</source>
        <translation>the connection to the X display was lost while applying “%1”; the windows not moved by then stay where they are.</translation>
    </message>
    <message numerus="yes">
        <source>「%1」の%nウィンドウを保存した位置と大きさに置けませんでした（サイズの指定かウィンドウマネージャーに止められたか、その間に閉じられました）。</source>
        <translation>
            <numerusform>%n window of “%1” could not be placed at the saved frame (held by size hints or by the window manager, or closed meanwhile).</numerusform>
            <numerusform>%n windows of “%1” could not be placed at the saved frame (held by size hints or by the window manager, or closed meanwhile).</numerusform>
        </translation>
    </message>
    <message>
        <source>XDG のアプリケーションフォルダーに「%1」のデスクトップエントリがないため、起動しませんでした。</source>
        <translation>no desktop entry in the XDG applications folders belongs to “%1”; it was not started.</translation>
    </message>
    <message>
        <source>アプリ「%1」をデスクトップエントリから起動できませんでした。</source>
        <translation>the application “%1” could not be started from its desktop entry.</translation>
    </message>
    <message>
        <source>実行中のアプリで自動適用がオフになっているため、何も適用しませんでした。</source>
        <translation>automatic apply is switched off in the running application; nothing was applied.</translation>
    </message>
    <message>
        <source>ディスプレイがつながっていないため、適用する配置がありません。</source>
        <translation>no layout is saved for the displays connected now (none).</translation>
    </message>
    <message>
        <source>いまつながっているディスプレイ（%1）に保存した配置はありません。</source>
        <translation>no layout is saved for the displays connected now (%1).</translation>
    </message>
    <message>
        <source>新しい名前が空です。</source>
        <translation>the new name is empty.</translation>
    </message>
    <message>
        <source>「%1」という名前の配置がすでにあります（大文字と小文字は区別しません）。</source>
        <translation>another layout is already named “%1” (ignoring case).</translation>
    </message>
    <message>
        <source>「%1」はキーの組み合わせではありません。修飾キー（shift、ctrl、alt、super）を一つ以上とキーを一つ、shift+super+1 や ctrl+alt+left のように + でつないでください。</source>
        <translation>“%1” is not a key combination: give at least one modifier (shift, ctrl, alt, super) and one key joined by +, such as shift+super+1 or ctrl+alt+left.</translation>
    </message>
    <message>
        <source>%1 はすでに「%2」のショートカットです。</source>
        <translation>%1 is already the shortcut of “%2”.</translation>
    </message>
    <message>
        <source>%1 はすでにほかの配置のショートカットです。</source>
        <translation>%1 is already the shortcut of another layout.</translation>
    </message>
    <message>
        <source>%1 にすると、そのキーがどこでも文字の入力に使えなくなります。ctrl、alt か super を加えるか、shift+f12 のように文字を入力しないキーを使ってください。</source>
        <translation>%1 would take the key away from typing everywhere: add ctrl, alt or super, or use a key that types nothing, such as shift+f12.</translation>
    </message>
    <message>
        <source>%1 を配置に保存しましたが、このキーの組み合わせはほかのプログラムが使っているため、そのプログラムが手放すまで働きません。</source>
        <translation>%1 was saved for the layout, but another program holds this key combination, so it does not work until that program lets it go.</translation>
    </message>
    <message>
        <source>内部エラー: %1</source>
        <translation>internal error: %1</translation>
    </message>
    <message>
        <source>不明なコマンドです。</source>
        <translation>unknown command.</translation>
    </message>
    <message>
        <source>原因不明のエラー</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>ほかのプログラムが配置ファイル %1 を%2秒間ロックしていたため、変更は保存されませんでした。もう一度試してください。</source>
        <translation>another program kept the workspace file %1 locked for %2 seconds; the change was not saved. Try again.</translation>
    </message>
    <message>
        <source>ロックファイル %1 を使えませんでした（%2）。変更は保存されませんでした。</source>
        <translation>the lock file %1 could not be used (%2); the change was not saved.</translation>
    </message>
    <message>
        <source>配置ファイル %1。変更は保存されませんでした。</source>
        <translation>the workspace file %1; the change was not saved.</translation>
    </message>
    <message>
        <source>保存した配置に JSON で表せない座標があるため、変更は保存されませんでした。</source>
        <translation>a saved layout holds a coordinate that JSON cannot express; the change was not saved.</translation>
    </message>
    <message>
        <source>読み込めない配置ファイル %1 を別名で残せませんでした（%2）。内容を失わないよう、変更は保存しませんでした。</source>
        <translation>the unreadable workspace file %1 could not be set aside (%2); the change was not saved, so that its content is not lost.</translation>
    </message>
    <message>
        <source>配置ファイル %1 に書き込めませんでした（%2）。変更は保存されませんでした。</source>
        <translation>the workspace file %1 could not be written (%2); the change was not saved.</translation>
    </message>
    <message>
        <source>配置ファイル %1 は配置のリストとして読めないため %2 として残し、新しい空の一覧に変更を加えました。</source>
        <translation>the workspace file %1 could not be read (is not a valid layout list); it was kept as %2 and the change was made to a new, empty list.</translation>
    </message>
    <message>
        <source>配置ファイル %1 は配置のリストとして読めないため %2 として残し、最後に読めた一覧に変更を加えました。</source>
        <translation>the workspace file %1 could not be read (is not a valid layout list); it was kept as %2 and the change was made to the last list that could be read.</translation>
    </message>
    <message>
        <source>内部エラー: コマンドが終わりませんでした（このホストは後で答えます）。</source>
        <translation>internal error: the command did not finish (this host answers later).</translation>
    </message>
    <message>
        <source>DISPLAY が設定されておらず、Vantrel が複数のディスプレイで動いています（%1）。コマンドを実行させたいアプリのディスプレイを DISPLAY に設定してください。</source>
        <translation>DISPLAY is not set and Vantrel runs on several displays (%1); set DISPLAY to the display whose application should carry out the command.</translation>
    </message>
    <message>
        <source>制御ソケット %1 はほかのユーザーのプロセスのものです。何も送っていません。</source>
        <translation>the control socket %1 is served by another user&apos;s process; nothing was sent.</translation>
    </message>
    <message>
        <source>引数が長すぎて、実行中の Vantrel アプリに渡せません。</source>
        <translation>the arguments are too long to hand to the running Vantrel application.</translation>
    </message>
    <message>
        <source>実行中の Vantrel アプリが接続を閉じました。</source>
        <translation>the running Vantrel application closed the connection.</translation>
    </message>
    <message>
        <source>実行中の Vantrel アプリが時間内に答えませんでした。</source>
        <translation>the running Vantrel application did not answer in time.</translation>
    </message>
    <message>
        <source>アプリの答えを待てませんでした: %1</source>
        <translation>waiting for the application failed: %1</translation>
    </message>
    <message>
        <source>実行中の Vantrel アプリの答えが長すぎます。</source>
        <translation>the running Vantrel application sent an answer that is too long.</translation>
    </message>
    <message>
        <source>実行中の Vantrel アプリから正しい答えが返りませんでした。</source>
        <translation>the running Vantrel application sent no valid answer.</translation>
    </message>
    <message>
        <source>アプリを起動できません: %1</source>
        <translation>applications cannot be started: %1</translation>
    </message>
    <message>
        <source>このインストールには KWin のスクリプトがありません</source>
        <translation>the KWin script of this installation is missing</translation>
    </message>
    <message>
        <source>コンポジターの中の部品が答えませんでした</source>
        <translation>Our part inside the compositor did not answer</translation>
    </message>
    <message>
        <source>標準出力が閉じています</source>
        <translation>standard output is closed</translation>
    </message>
    <message>
        <source>出力を書き込めませんでした（%1）。</source>
        <translation>the output could not be written (%1).</translation>
    </message>
    <message>
        <source>名前が%1文字を超えています。配置の名前は%1文字までです。何も保存されませんでした。</source>
        <translation>the name is longer than %1 characters, the longest a layout name may be. Nothing was saved.</translation>
    </message>
    <message>
        <source>元に戻す適用はありません。元に戻せるのは、最後の適用でウィンドウを動かした分だけです。</source>
        <translation>There is no apply to undo. Only the windows moved by the last apply can be put back.</translation>
    </message>
    <message>
        <source>「%1」の適用を元に戻している間に、ウィンドウシステムとの接続が切れました。</source>
        <translation>The connection to the window system was lost while undoing the apply of “%1”.</translation>
    </message>
    <message numerus="yes">
        <source>「%1」の適用の前の位置と大きさに%nウィンドウを戻せませんでした（サイズの指定かウィンドウマネージャーに止められたか、その間に閉じられました）。</source>
        <translation>
            <numerusform>Could not put %n window back where it was before “%1” was applied (its size hints or the window manager held it, or it closed meanwhile).</numerusform>
            <numerusform>Could not put %n windows back where they were before “%1” was applied (their size hints or the window manager held them, or they closed meanwhile).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: 適用を元に戻しました（%nウィンドウ）</source>
        <translation>
            <numerusform>%1: undid the apply (%n window)</numerusform>
            <numerusform>%1: undid the apply (%n windows)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>、その後に動かされたか閉じられた%nウィンドウはそのまま</source>
        <translation>
            <numerusform>, %n window moved or closed since left as it is</numerusform>
            <numerusform>, %n windows moved or closed since left as they are</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>、%nウィンドウは戻せませんでした</source>
        <translation>
            <numerusform>, %n window could not go back</numerusform>
            <numerusform>, %n windows could not go back</numerusform>
        </translation>
    </message>
    <message>
        <source>元に戻す適用はありません</source>
        <translation>Nothing to undo</translation>
    </message>
    <message>
        <source>%1: 元に戻している間にディスプレイとの接続が切れました</source>
        <translation>%1: the connection to the display was lost while undoing</translation>
    </message>
</context>
</TS>
