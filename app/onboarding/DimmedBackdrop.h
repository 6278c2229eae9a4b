/*
 * Declares a QML item whose hole, holeRadius and color properties feed its paint; hole and
 * holeRadius share the one holeChanged signal, so a binding on either re-reads after any change to
 * the hole's shape.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace vantrel::app {

// Dims its whole area except a rounded hole, through which the highlighted part shows.
class DimmedBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF hole READ hole WRITE setHole NOTIFY holeChanged)
    Q_PROPERTY(qreal holeRadius READ holeRadius WRITE setHoleRadius NOTIFY holeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit DimmedBackdrop(QQuickItem* parent = nullptr);

    QRectF hole() const { return hole_; }
    void setHole(const QRectF& hole);
    qreal holeRadius() const { return holeRadius_; }
    void setHoleRadius(qreal radius);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void holeChanged();
    void colorChanged();

private:
    // Default-constructed and so empty: nothing is cut out until QML sets a hole.
    QRectF hole_;
    // Corner radius of the hole, used for both axes.
    qreal holeRadius_ = 10;
    // Black at 72% opacity unless QML sets another colour.
    QColor color_ = QColor::fromRgbF(0, 0, 0, 0.72f);
};

} // namespace vantrel::app
