/*
 * Serves the panel's symbols to QML by name. requestImage splits the id into a name and an
 * optional colour query, and tries the icon theme through themeName. Otherwise it falls back to
 * draw, which paints a few known shapes with QPainter on a 16-unit grid scaled to the requested
 * size. Only the warning triangle has a theme name, so every other symbol is drawn.
 */
#include "app/views/SymbolImageProvider.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

namespace vantrel::app {

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString SymbolImageProvider::themeName(const QString& name)
{
    if (name.startsWith(QLatin1String("exclamationmark.triangle")))
        return QStringLiteral("dialog-warning");
    return {};
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // An id such as "info.circle.fill?color=%23ff0000" gives the name "info.circle.fill" and the
    // query "color=%23ff0000".
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    const QString name = query < 0 ? id : id.left(query);
    QColor color(Qt::black);
    if (query >= 0) {
        const QUrlQuery params(id.mid(query + 1));
        // FullyDecoded turns "%23ff0000" into "#ff0000". A missing or unparsable colour is invalid
        // and leaves the default black.
        const QColor asked(params.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
        if (asked.isValid())
            color = asked;
    }
    // The largest requested side sets a square image. 16 pixels is used when QML asks for no size.
    const int pixels = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 16;

    QImage image;
    const QString theme = themeName(name);
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        image = QIcon::fromTheme(theme).pixmap(pixels, pixels).toImage();
    // A theme icon that yields a null pixmap also falls back to the drawing.
    if (image.isNull())
        image = draw(name, pixels, color);
    // An unknown name gives a null image, so the reported size is empty.
    if (size)
        *size = image.size();
    return image;
}

QImage SymbolImageProvider::draw(const QString& name, int pixels, const QColor& color)
{
    // Requests below 8 pixels are drawn at 8.
    pixels = std::max(pixels, 8);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 16-unit grid.
    painter.scale(pixels / 16.0, pixels / 16.0);
    const QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The shapes match by prefix, so "exclamationmark.triangle.fill" selects the triangle branch
    // and this suffix picks its filled form.
    const bool filled = name.endsWith(QLatin1String(".fill"));

    if (name.startsWith(QLatin1String("exclamationmark.triangle"))) {
        QPainterPath triangle;
        triangle.moveTo(8, 1.8);
        triangle.lineTo(15, 14.2);
        triangle.lineTo(1, 14.2);
        triangle.closeSubpath();
        if (filled) {
            painter.fillPath(triangle, color);
            // On the filled triangle the exclamation mark is painted in white over the colour.
            painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        } else {
            painter.setPen(pen);
            painter.drawPath(triangle);
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        }
        painter.drawLine(QPointF(8, 6), QPointF(8, 9.6));
        painter.drawPoint(QPointF(8, 12));
    } else if (name.startsWith(QLatin1String("info.circle"))) {
        if (filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(8, 8), 7, 7);
            // The "i" is cut out of the disc, so it shows the background whatever the colour: a
            // white one would vanish in a light disc on a dark desktop.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            // With Clear composition, the pen colour is irrelevant; whatever the stroke covers
            // becomes transparent.
            painter.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
        } else {
            painter.setPen(pen);
            painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        }
        painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.4));
        painter.drawPoint(QPointF(8, 4.8));
    } else if (name == QLatin1String("ellipsis.circle")) {
        painter.setPen(pen);
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const double x : {4.9, 8.0, 11.1})
            painter.drawEllipse(QPointF(x, 8), 1.0, 1.0);
    } else if (name == QLatin1String("checkmark")) {
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(3.2, 8.4), QPointF(6.6, 11.8), QPointF(12.8, 4.4)}));
    } else {
        return {};
    }
    return image;
}

} // namespace vantrel::app
