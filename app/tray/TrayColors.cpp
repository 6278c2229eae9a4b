/*
 * Chooses a colour for the tray icon. It reads the foreground colour an XEmbed tray manager
 * advertises in a property of its window, or it samples the screen behind an embedded icon.
 * foregroundFor then picks a near-black or a near-white colour, whichever has the higher WCAG
 * contrast ratio against a given background. Each public function stands alone and returns nothing
 * when its source cannot be read.
 */
#include "app/tray/TrayColors.h"

#include "platform/x11/Connection.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <string>

namespace vantrel::app::TrayColors {

namespace {

constexpr QRgb darkIcon = qRgb(0x1c, 0x1c, 0x1e);
constexpr QRgb lightIcon = qRgb(0xf2, 0xf2, 0xf7);

// Relative luminance of sRGB, as the contrast ratio of WCAG defines it.
double luminance(const QColor& colour)
{
    const auto channel = [](double c) {
        // Linearises one sRGB channel given in the range 0 to 1.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The ratio ranges from 1, for equal luminance, to 21, for black against white. The order of the
// two arguments does not matter.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

std::optional<QColor> foregroundOf(const std::uint32_t* values, std::size_t count)
{
    // Only the first three values, the foreground's red, green and blue, are used.
    if (!values || count < 3)
        return std::nullopt;
    QColor colour;
    // Each 32-bit value is cut to its low 16 bits, and alpha is always opaque. For example,
    // {0xffff, 0, 0} gives opaque red.
    colour.setRgba64(QRgba64::fromRgba64(static_cast<quint16>(values[0]), static_cast<quint16>(values[1]),
                                         static_cast<quint16>(values[2]), 0xffff));
    return colour;
}

std::optional<QColor> trayForeground()
{
    // Without an X11 connection, for example on Wayland, the result is nothing.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // Screen 0: with RandR every monitor of a display is one X screen.
    const std::string selection = "_NET_SYSTEM_TRAY_S0";
    // Both atoms in one batch, then the owner, then its property.
    const xcb_intern_atom_cookie_t selectionCookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(selection.size()), selection.data());
    // Both atoms are interned with only_if_exists set, so an atom no client has created comes back
    // as XCB_ATOM_NONE instead of being made.
    const char colorsName[] = "_NET_SYSTEM_TRAY_COLORS";
    const xcb_intern_atom_cookie_t colorsCookie =
        xcb_intern_atom(connection, 1, sizeof colorsName - 1, colorsName);
    const x11::Reply<xcb_intern_atom_reply_t> selectionAtom(xcb_intern_atom_reply(connection, selectionCookie, nullptr));
    const x11::Reply<xcb_intern_atom_reply_t> colorsAtom(xcb_intern_atom_reply(connection, colorsCookie, nullptr));
    if (!selectionAtom || !colorsAtom || selectionAtom->atom == XCB_ATOM_NONE || colorsAtom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selectionAtom->atom), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    const x11::Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, owner->owner, colorsAtom->atom, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (!property || property->format != 32)
        return std::nullopt;
    // The value length is in bytes, so dividing by 4 gives the number of 32-bit items.
    return foregroundOf(static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())),
                        static_cast<std::size_t>(xcb_get_property_value_length(property.get())) / 4);
}

std::optional<QColor> backgroundBehind(const QRect& iconGeometry)
{
    if (!iconGeometry.isValid())
        return std::nullopt;
    // The screen is chosen by the icon's centre; the grab coordinates are then made relative to
    // that screen.
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.center());
    if (!screen)
        return std::nullopt;
    // The icon's corners: its drawing leaves them empty, and the embedded window shows the tray's
    // own background there. (Beside the icon may already be outside a tray sized to its icons.)
    const QPoint origin = screen->geometry().topLeft();
    const QRect pixels = iconGeometry.translated(-origin);
    const QImage image = screen->grabWindow(0, pixels.x(), pixels.y(), pixels.width(), pixels.height()).toImage();
    // At least 2×2 pixels are needed, so that the four corners are distinct pixels.
    if (image.width() < 2 || image.height() < 2)
        return std::nullopt;
    long red = 0, green = 0, blue = 0;
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)}) {
        const QRgb rgb = image.pixel(corner);
        red += qRed(rgb);
        green += qGreen(rgb);
        blue += qBlue(rgb);
    }
    // The four corners are averaged, and integer division truncates. For example, reds of 10, 10,
    // 10 and 11 sum to 41, which gives 10.
    return QColor(static_cast<int>(red / 4), static_cast<int>(green / 4), static_cast<int>(blue / 4));
}

QColor foregroundFor(const QColor& background)
{
    const QColor dark = QColor::fromRgb(darkIcon);
    const QColor light = QColor::fromRgb(lightIcon);
    // On a tie, the dark colour is chosen.
    return contrast(dark, background) >= contrast(light, background) ? dark : light;
}

} // namespace vantrel::app::TrayColors
