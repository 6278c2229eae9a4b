import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// A still picture of the menu panel. `targets` names the item that stands for each tutorial
// target; the whole replica is the "desktop" target. It takes no input.
Rectangle {
    id: replica

    readonly property var targets: ({
        "save": saveArea,
        "apply": applyPill,
        "more": moreSymbol,
        "autoApply": autoApplyRow,
        "desktop": replica
    })

    enabled: false
    implicitWidth: 300
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Style.windowBackground
    border.color: Qt.rgba(Style.primary.r, Style.primary.g, Style.primary.b, 0.25)
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 6
            Layout.fillWidth: true

            // An example layout's name, in the reader's language.
            Label { text: qsTr("仕事"); font.pixelSize: Style.callout; color: Style.primary }
            Label { text: "Ctrl+Alt+1"; font.pixelSize: Style.callout; color: Style.secondary }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            Rectangle {
                id: applyPill
                objectName: "replicaApply"
                implicitWidth: applyText.implicitWidth + 24
                implicitHeight: applyText.implicitHeight + 6
                radius: height / 2
                color: Style.accent
                Label {
                    id: applyText
                    anchors.centerIn: parent
                    text: qsTr("適用")
                    font.pixelSize: Style.callout
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            SymbolIcon {
                id: moreSymbol
                objectName: "replicaMore"
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                name: "ellipsis.circle"
                color: Style.primary
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(Style.primary.r, Style.primary.g, Style.primary.b, 0.15)
        }

        ColumnLayout {
            id: saveArea
            objectName: "replicaSave"
            spacing: 6
            Layout.fillWidth: true

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: placeholder.implicitHeight + 12
                radius: 6
                color: "transparent"
                border.color: Qt.rgba(Style.primary.r, Style.primary.g, Style.primary.b, 0.35)
                border.width: 1
                Label {
                    id: placeholder
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("新しい配置の名前")
                    font.pixelSize: Style.callout
                    color: Style.secondary
                }
            }
            Label {
                topPadding: 2
                bottomPadding: 2
                text: qsTr("現在の配置を保存")
                font.pixelSize: Style.callout
                color: Style.primary
            }
        }

        RowLayout {
            id: autoApplyRow
            objectName: "replicaAutoApply"
            Layout.fillWidth: true
            spacing: 6

            Label {
                Layout.fillWidth: true
                text: WordSafeText.wordSafe(qsTr("ディスプレイをつないだ・外したとき、配置を自動で戻す"))
                font.pixelSize: Style.callout
                wrapMode: Text.Wrap
                color: Style.primary
            }
            MockSwitch { on: true }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Label {
                Layout.fillWidth: true
                text: WordSafeText.wordSafe(qsTr("デスクトップをまたいで適用する"))
                font.pixelSize: Style.callout
                wrapMode: Text.Wrap
                color: Style.primary
            }
            MockSwitch { on: false }
        }
    }
}
