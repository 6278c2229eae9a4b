import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// A still picture of the menu panel, drawn with the panel's own controls so that it looks like
// the panel on every desktop. `targets` names the item that stands for each tutorial target; the
// whole replica is the "desktop" target. It takes no input (the controls stay enabled, or they
// would be drawn greyed out).
Rectangle {
    id: replica

    readonly property var targets: ({
        "save": saveArea,
        "apply": applyPill,
        "more": moreSymbol,
        "autoApply": autoApplyRow,
        "desktop": replica
    })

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

            TextField {
                Layout.fillWidth: true
                readOnly: true
                activeFocusOnTab: false
                placeholderText: qsTr("新しい配置の名前")
                font.family: Style.fontFamily
                font.pixelSize: Style.callout
            }
            Button {
                text: qsTr("現在の配置を保存")
                font.family: Style.fontFamily
                font.pixelSize: Style.callout
                focusPolicy: Qt.NoFocus
            }
        }

        ReplicaSwitch {
            id: autoApplyRow
            objectName: "replicaAutoApply"
            Layout.fillWidth: true
            checked: true
            text: qsTr("ディスプレイをつないだ・外したとき、配置を自動で戻す")
        }

        ReplicaSwitch {
            Layout.fillWidth: true
            checked: false
            text: qsTr("デスクトップをまたいで適用する")
        }
    }

    // Still: clicks and hovering reach none of the controls.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }
}
