#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

class QPainter;

namespace vantrel::app::MenuBarIcon {

// The tray icon: three rounded panels, a tall one on the left and two small ones stacked on the
// right, each with a round hole near its top, drawn in `color` on transparency. The outlines are
// snapped to whole pixels at each size so that the edges stay sharp.
QImage image(int pixels, const QColor& color);

// The image at the sizes trays ask for (16, 22, 24, 32, 48 px).
QIcon icon(const QColor& color);

// The theme name of the icon's symbolic form. A StatusNotifierItem host that finds it in the icon
// theme draws it in its panel's own text colour, as it does for every symbolic icon.
inline constexpr const char* symbolicName = "layout-vantrel-symbolic";

// The tray icon: named `symbolicName` for hosts that draw it themselves, drawn in `color` for the
// others. A valid `outline` rings the shapes, so that the drawing also reads on a tray whose
// colour is unknown.
QIcon trayIcon(const QColor& color, const QColor& outline = QColor());

// Draws the icon into the square of `pixels` at the painter's origin; nothing without a painter.
void draw(QPainter* painter, int pixels, const QColor& color, const QColor& outline = QColor());

} // namespace vantrel::app::MenuBarIcon
