/*
 * Draws the tray icon's shapes in one QML-settable colour, repainting when the colour changes.
 */
#include "app/onboarding/MenuBarGlyph.h"

#include "app/tray/MenuBarIcon.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantrel::app {

MenuBarGlyph::MenuBarGlyph(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(18, 18);
    setAntialiasing(true);
}

void MenuBarGlyph::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void MenuBarGlyph::paint(QPainter* painter)
{
    // The icon is square, so the smaller side rounded down sets its pixel size; an item 18.7 by 20
    // draws at 18.
    const int pixels = static_cast<int>(std::floor(std::min(width(), height())));
    MenuBarIcon::draw(painter, pixels, color_);
}

} // namespace vantrel::app
