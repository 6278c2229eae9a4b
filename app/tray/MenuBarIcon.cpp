#include "app/tray/MenuBarIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantrel::app::MenuBarIcon {

namespace {

// The design, in points of an 18-point square.
constexpr double designSize = 18.0;

struct Panel {
    double x, y, width, height;
};
constexpr Panel panels[] = {
    {1, 2, 6.67, 14},        // tall, left
    {9.17, 2, 7.83, 6.25},   // small, top right
    {9.17, 9.75, 7.83, 6.25} // small, bottom right
};
constexpr double cornerRadius = 1.7;
constexpr double holeDiameter = 2.3;
constexpr double holeBelowTop = 2.9;

} // namespace

void draw(QPainter* painter, int pixels, const QColor& color, const QColor& outline)
{
    if (!painter || pixels <= 0)
        return;
    const double scale = pixels / designSize;
    const auto snap = [scale](double v) { return std::round(v * scale); };

    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Panel& panel : panels) {
        // Whole-pixel edges keep small sizes crisp; the gaps stay at least one pixel wide.
        const double left = snap(panel.x);
        const double top = snap(panel.y);
        const double right = snap(panel.x + panel.width);
        const double bottom = snap(panel.y + panel.height);
        const double radius = std::max(1.0, cornerRadius * scale);
        path.addRoundedRect(QRectF(left, top, right - left, bottom - top), radius, radius);

        const double centreX = (left + right) / 2.0;
        const double centreY = top + holeBelowTop * scale;
        const double r = std::max(1.0, holeDiameter * scale / 2.0);
        path.addEllipse(QPointF(centreX, centreY), r, r);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (outline.isValid()) {
        // Drawn first and half covered by the fill: a ring of about one pixel around each shape.
        painter->setPen(QPen(outline, std::max(1.5, 2.0 * pixels / 22.0)));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPath(path);
    painter->restore();
}

QImage image(int pixels, const QColor& color)
{
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(&painter, pixels, color);
    return result;
}

namespace {

// Draws the icon at whatever size is asked and reports its theme name, which the StatusNotifierItem
// adaptor hands to the host next to the drawn pixmaps.
class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(const QColor& color, const QColor& outline)
        : color_(color)
        , outline_(outline)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const int pixels = std::min(rect.width(), rect.height());
        painter->save();
        painter->translate(rect.x() + (rect.width() - pixels) / 2, rect.y() + (rect.height() - pixels) / 2);
        draw(painter, pixels, color_, outline_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage result(size, QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return QPixmap::fromImage(result);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

    QString iconName() override { return QString::fromLatin1(symbolicName); }
    QString key() const override { return QStringLiteral("vantrel-drawn"); }
    QIconEngine* clone() const override { return new DrawnIconEngine(color_, outline_); }

private:
    QColor color_;
    QColor outline_;
};

} // namespace

QIcon trayIcon(const QColor& color, const QColor& outline)
{
    return QIcon(new DrawnIconEngine(color, outline));
}

QIcon icon(const QColor& color)
{
    QIcon result;
    for (const int pixels : {16, 22, 24, 32, 48})
        result.addPixmap(QPixmap::fromImage(image(pixels, color)));
    return result;
}

} // namespace vantrel::app::MenuBarIcon
