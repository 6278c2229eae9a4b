import QtQuick
import QtQuick.Controls
import Vantrel.App

// The content of the tray panel's window: the menu on the window colour with a thin outline.
// The panel is never taller than `maxHeight` (the tray sets the height of the screen's free
// area); a menu taller than that scrolls inside it. Escape closes the panel.
Rectangle {
    id: root

    required property var appModel
    property alias menu: content
    property alias newName: content.newName
    property alias focusRing: ring
    property real maxHeight: Infinity
    readonly property bool scrolls: content.implicitHeight > maxHeight
    readonly property real scrollBarWidth: 10

    implicitWidth: Theme.panelWidth
    implicitHeight: Math.min(content.implicitHeight, maxHeight)
    width: implicitWidth
    height: implicitHeight
    color: Theme.background
    border.width: 1
    border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25)

    Keys.onEscapePressed: root.appModel.requestClose()

    // While the panel scrolls, the item that takes the keyboard focus is scrolled into view.
    function reveal(item) {
        if (!root.scrolls || !item)
            return
        let ancestor = item
        while (ancestor && ancestor !== content)
            ancestor = ancestor.parent
        if (!ancestor)
            return
        const top = item.mapToItem(content, 0, 0).y
        const bottom = top + item.height
        const margin = 6
        if (top - margin < flickable.contentY)
            flickable.contentY = Math.max(0, top - margin)
        else if (bottom + margin > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(flickable.contentHeight - flickable.height, bottom + margin - flickable.height)
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.reveal(root.Window.window.activeFocusItem) }
    }
    // A new status or the undo offer of a delete appears at the foot of the menu: on a short
    // screen it would never be seen unless scrolled into view, once it has been laid out.
    Connections {
        target: root.appModel
        function onStatusChanged() { Qt.callLater(root.revealStatus) }
    }
    Connections {
        target: root.appModel.deletion
        function onChanged() { Qt.callLater(root.revealStatus) }
    }
    function revealStatus() {
        if (content.statusItem.visible)
            reveal(content.statusItem)
    }

    // Keyboard focus shows on every control of the panel, its menus included.
    FocusRing {
        id: ring
        target: root.Window.window ? root.Window.window.activeFocusItem : null
    }

    Flickable {
        id: flickable
        objectName: "panelScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight
        interactive: root.scrolls
        clip: root.scrolls
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        ScrollBar.vertical: ScrollBar {
            width: root.scrollBarWidth
            policy: root.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        MenuContent {
            id: content
            appModel: root.appModel
            // Room for the scroll bar at the right edge while the panel scrolls.
            width: Theme.panelWidth - (root.scrolls ? root.scrollBarWidth : 0)
            panelMaxHeight: root.maxHeight
        }
    }
}
