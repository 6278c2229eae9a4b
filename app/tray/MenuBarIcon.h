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

// Draws the icon into the square of `pixels` at the painter's origin; nothing without a painter.
void draw(QPainter* painter, int pixels, const QColor& color);

} // namespace vantrel::app::MenuBarIcon
