#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

namespace vantrel::app {

// The small symbols of the panel ("exclamationmark.triangle", "info.circle", "ellipsis.circle", …)
// as images: the icon theme's icon where it has a matching one, else our own drawing, so that
// they show on a desktop without an icon theme too. Addresses: image://symbol/<name>?color=<#rgb>.
class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Our own drawing of `name` at `pixels` square in `color`; a null image for unknown names.
    static QImage draw(const QString& name, int pixels, const QColor& color);
    // The freedesktop icon name standing for a symbol, if any.
    static QString themeName(const QString& name);
};

} // namespace vantrel::app
