import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vantrel.Common
import Vantrel.Updates

// The result of a manual update check: up to date, a new version with its notes and download,
// or why the check failed.
Window {
    id: window

    required property UpdaterBridge updater

    width: 420
    height: 280
    minimumWidth: 420
    minimumHeight: 200
    title: qsTr("ソフトウェア・アップデート")
    color: Style.windowBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        Label {
            objectName: "headline"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: Style.headline
            font.bold: true
            color: Style.primary
            text: {
                switch (window.updater.state) {
                case UpdaterBridge.Checking: return qsTr("更新を確認しています…")
                case UpdaterBridge.UpToDate: return qsTr("Layout Vantrel は最新です")
                case UpdaterBridge.Available: return qsTr("新しいバージョン %1 があります").arg(window.updater.latestVersion)
                case UpdaterBridge.Downloading: return qsTr("バージョン %1 をダウンロードしています…").arg(window.updater.latestVersion)
                case UpdaterBridge.Downloaded: return qsTr("バージョン %1 をダウンロードしました").arg(window.updater.latestVersion)
                case UpdaterBridge.Failed: return qsTr("更新を確認できませんでした")
                default: return ""
                }
            }
        }

        Label {
            objectName: "detail"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: Style.body
            color: Style.primary
            text: {
                switch (window.updater.state) {
                case UpdaterBridge.UpToDate: return qsTr("お使いのバージョン %1 が最新のバージョンです。").arg(window.updater.currentVersion)
                case UpdaterBridge.Available: return qsTr("お使いのバージョンは %1 です。").arg(window.updater.currentVersion)
                case UpdaterBridge.Downloaded: return window.updater.downloadedFile
                case UpdaterBridge.Failed: return window.updater.message
                default: return ""
                }
            }
            visible: text.length > 0
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.updater.notes.length > 0
                     && (window.updater.state === UpdaterBridge.Available || window.updater.state === UpdaterBridge.Downloading)
            TextArea {
                objectName: "notes"
                readOnly: true
                wrapMode: Text.Wrap
                text: window.updater.notes
                font.pixelSize: Style.callout
            }
        }

        ProgressBar {
            objectName: "downloadProgress"
            Layout.fillWidth: true
            visible: window.updater.state === UpdaterBridge.Downloading
            from: 0
            to: 1
            value: window.updater.progress
            indeterminate: window.updater.progress <= 0
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "downloadButton"
                visible: window.updater.state === UpdaterBridge.Available
                text: qsTr("ダウンロード")
                highlighted: true
                onClicked: window.updater.download()
            }
            Button {
                text: qsTr("閉じる")
                onClicked: window.close()
            }
        }
    }
}
