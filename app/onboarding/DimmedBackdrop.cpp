/*
 * Paints the dim overlay: each setter ignores an unchanged value, otherwise stores it, notifies
 * and schedules a repaint, and paint fills the item minus the hole.
 */
#include "app/onboarding/DimmedBackdrop.h"

#include <QPainter>
#include <QPainterPath>

namespace vantrel::app {

DimmedBackdrop::DimmedBackdrop(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DimmedBackdrop::setHole(const QRectF& hole)
{
    if (hole == hole_)
        return;
    hole_ = hole;
    emit holeChanged();
    update();
}

void DimmedBackdrop::setHoleRadius(qreal radius)
{
    if (qFuzzyCompare(radius, holeRadius_))
        return;
    holeRadius_ = radius;
    emit holeChanged();
    update();
}

void DimmedBackdrop::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void DimmedBackdrop::paint(QPainter* painter)
{
    QPainterPath dimmed;
    // With odd-even fill the area inside both the full rectangle and the hole is covered twice and
    // so stays unpainted.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(QRectF(0, 0, width(), height()));
    // An empty hole, the default, dims the whole item.
    if (!hole_.isEmpty())
        dimmed.addRoundedRect(hole_, holeRadius_, holeRadius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(dimmed, color_);
}

} // namespace vantrel::app
