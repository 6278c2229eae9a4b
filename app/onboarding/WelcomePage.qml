import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// The introduction of the tool.
ColumnLayout {
    spacing: 12

    RowLayout {
        spacing: 16
        Layout.fillWidth: true

        AppIconView {
            Layout.preferredWidth: 84
            Layout.preferredHeight: 84
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            Label {
                text: qsTr("Layout Vantrelへようこそ")
                font.pixelSize: Style.headline
                font.bold: true
                color: Style.primary
            }
            Label {
                Layout.fillWidth: true
                text: WordSafeText.wordSafe(qsTr("ウィンドウの配置を、ワンクリックで元通りに。"))
                font.pixelSize: Style.title2
                font.bold: true
                wrapMode: Text.Wrap
                color: Style.primary
            }
        }
    }

    Label {
        Layout.fillWidth: true
        text: WordSafeText.wordSafe(qsTr("Layout Vantrelは、いま開いているウィンドウの並びを覚えておくツールです。外部ディスプレイをつないだり外したり、スリープから戻ったりして画面がごちゃごちゃになっても、ボタンひとつで、いつもの配置に戻せます。"))
        font.pixelSize: Style.body
        wrapMode: Text.Wrap
        color: Style.primary
    }
    Label {
        Layout.fillWidth: true
        text: WordSafeText.wordSafe(qsTr("会議の画面共有やプレゼンのためにウィンドウを動かしても、作業に戻るときは、ボタンひとつで、いつもの形に。"))
        font.pixelSize: Style.body
        wrapMode: Text.Wrap
        color: Style.primary
    }
    Label {
        text: qsTr("整えて、保存。崩れたら、適用。")
        font.pixelSize: Style.headline
        font.bold: true
        color: Style.primary
    }

    ColumnLayout {
        spacing: 10
        Layout.fillWidth: true

        FeaturePoint {
            symbol: "square.on.square"
            title: qsTr("まとめて元通り")
            description: qsTr("開いているアプリのウィンドウの位置とサイズを、まとめて記憶・復元します。")
        }
        FeaturePoint {
            symbol: "display.2"
            title: qsTr("ディスプレイの抜き差しに強い")
            description: qsTr("外部ディスプレイの並べ方が変わっても、各画面の中での位置で復元します。つなぐだけで自動で元通りにもできます。")
        }
        FeaturePoint {
            symbol: "rectangle.stack"
            title: qsTr("用途ごとに使い分け")
            description: qsTr("「仕事」「作図」「プライベート」のように名前を付けて、複数の配置を保存できます。ショートカットで一発適用もできます。")
        }
        FeaturePoint {
            symbol: "leaf"
            title: qsTr("軽くて、シンプル")
            description: qsTr("トレイに常駐するだけ。アカウント登録は不要で、データはこのコンピューターの中だけに保存されます。")
        }
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        MenuBarGlyph {
            objectName: "menuBarGlyph"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            color: Style.primary
        }
        Label {
            Layout.fillWidth: true
            text: WordSafeText.wordSafe(qsTr("トレイに出るこのアイコンから使います。"))
            font.pixelSize: Style.callout
            wrapMode: Text.Wrap
            color: Style.primary
        }
    }

    Label {
        objectName: "scopeNote"
        Layout.fillWidth: true
        text: WordSafeText.wordSafe(qsTr("標準では、今表示しているデスクトップのウィンドウが対象です。"))
        font.pixelSize: Style.callout
        wrapMode: Text.Wrap
        color: Style.primary
    }
}
