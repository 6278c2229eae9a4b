import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Common
import Vantrel.Onboarding

// One permission of the guide as a single button: green and inert once granted, orange with a
// "許可する" pill and a pointing hand while it is missing. Its title names what it stands on:
// the window manager (X11), KWin's scripting (KDE Plasma's Wayland session), or a desktop not
// supported yet, whose pill opens the help.
AbstractButton {
    id: row

    property bool granted
    property string subject: "windowManager"
    readonly property bool hovering: hovered
    readonly property color tint: granted ? Style.green : Style.orange

    enabled: !granted
    hoverEnabled: true
    leftPadding: 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12

    HoverHandler {
        enabled: !row.granted
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 12
        color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, row.hovered && !row.granted ? 0.22 : 0.1)
        border.color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.5)
        border.width: 1.5
    }

    contentItem: RowLayout {
        spacing: 14

        SymbolIcon {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            name: row.granted ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
            color: row.tint
        }
        ColumnLayout {
            spacing: 2

            Label {
                objectName: "title"
                text: row.subject === "kwinScripting" ? qsTr("KWin のスクリプト")
                    : row.subject === "gnomeExtension" ? qsTr("GNOME Shell の拡張機能")
                    : row.subject === "unsupportedDesktop" ? qsTr("このデスクトップ")
                    : qsTr("ウィンドウマネージャー")
                font.pixelSize: Style.headline
                font.bold: true
                color: Style.primary
            }
            Label {
                objectName: "subtitle"
                text: row.subject === "unsupportedDesktop" ? qsTr("未対応")
                    : row.subject === "kwinScripting" ? (row.granted ? qsTr("使えます") : qsTr("応答がありません"))
                    : row.subject === "gnomeExtension" ? (row.granted ? qsTr("使えます") : qsTr("有効になっていません"))
                    : row.granted ? qsTr("許可済み") : qsTr("未許可")
                font.pixelSize: Style.subheadline
                color: row.tint
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Rectangle {
            objectName: "grantPill"
            visible: !row.granted
            color: Style.accent
            radius: height / 2
            implicitWidth: pill.implicitWidth + 24
            implicitHeight: pill.implicitHeight + 8

            RowLayout {
                id: pill
                anchors.centerIn: parent
                spacing: 4

                Label {
                    objectName: "grantText"
                    text: row.subject === "unsupportedDesktop" ? qsTr("ヘルプ") : qsTr("許可する")
                    font.pixelSize: Style.callout
                    font.weight: Font.DemiBold
                    color: "white"
                }
                SymbolIcon {
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    name: "arrow.up.forward.app"
                    color: "white"
                }
            }
        }
    }
}
