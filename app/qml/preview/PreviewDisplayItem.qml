import QtQuick
import QtQuick.Layouts
import Vantrel.App

// One display of the preview: the caption and the box, or the warning for a display that is not
// connected. Numbered by its position in the whole list.
ColumnLayout {
    id: item

    required property var modelData
    required property int index
    readonly property int number: index + 1
    // Windows past the ones drawn (PreviewPanel.maxWindowsPerDisplay).
    readonly property int hiddenWindows: modelData.hiddenWindows || 0

    spacing: 4

    RowLayout {
        objectName: "missingDisplay"
        visible: !item.modelData.isConnected
        Layout.fillWidth: true
        spacing: 4
        SymbolIcon {
            name: "exclamationmark.triangle"
            color: Theme.orange
            size: 13
        }
        Text {
            Layout.fillWidth: true
            text: TextRules.wordSafe(qsTr("未接続のディスプレイ（メイン画面に退避します）"))
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            color: Theme.orange
        }
    }

    DisplayCaption {
        visible: item.modelData.isConnected
        number: item.number
        name: item.modelData.name
        isMain: item.modelData.isMain
    }

    DisplayBox {
        visible: item.modelData.isConnected
        Layout.alignment: Qt.AlignHCenter
        number: item.number
        boxWidth: item.modelData.boxWidth
        boxHeight: item.modelData.boxHeight
        windows: item.modelData.windows
    }
    Text {
        objectName: "hiddenWindows"
        visible: item.modelData.isConnected && item.hiddenWindows > 0
        Layout.alignment: Qt.AlignHCenter
        text: qsTr("ほか%nウィンドウは省略", "", item.hiddenWindows)
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
        color: Theme.secondary
    }
}
