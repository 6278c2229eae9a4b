import QtQuick
import QtQuick.Controls
import Vantrel.App

// An entry of the panel's menus. The panel is narrow: a long text wraps instead of being cut, and
// the check box is drawn in the panel's own colours, so that it reads on a dark desktop too.
MenuItem {
    id: item

    font.family: Theme.fontFamily

    contentItem: Text {
        leftPadding: item.checkable ? item.indicator.width + item.spacing : 0
        text: TextRules.wordSafe(item.text)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: item.font
        verticalAlignment: Text.AlignVCenter
        color: item.highlighted ? Theme.onAccent : Theme.primary
    }

    indicator: Rectangle {
        visible: item.checkable
        x: item.leftPadding
        y: item.topPadding + (item.availableHeight - height) / 2
        implicitWidth: 14
        implicitHeight: 14
        radius: 3
        color: "transparent"
        border.width: 1
        border.color: item.highlighted ? Theme.onAccent : Theme.primary

        SymbolIcon {
            anchors.centerIn: parent
            visible: item.checked
            name: "checkmark"
            size: 12
            color: item.highlighted ? Theme.onAccent : Theme.primary
        }
    }
}
