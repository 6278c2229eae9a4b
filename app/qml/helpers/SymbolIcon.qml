import QtQuick
import Vantrel.App

// A small symbol ("exclamationmark.triangle.fill", "info.circle", "ellipsis.circle", …): the
// icon theme's icon, or our own drawing in `color`.
Image {
    id: icon

    property string name
    property color color: Theme.primary
    property int size: 16

    source: name.length > 0 ? "image://symbol/" + name + "?color=" + encodeURIComponent(color.toString()) : ""
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
}
