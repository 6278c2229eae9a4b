#pragma once

#include <QColor>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel::app::TrayColors {

// The foreground colour asked for by an XEmbed tray in `_NET_SYSTEM_TRAY_COLORS` (twelve 16-bit
// channels: foreground, error, warning, success), or nothing when the property is absent or short.
std::optional<QColor> foregroundOf(const std::uint32_t* values, std::size_t count);

// The foreground the tray on this display asks for, read from its manager window (the owner of
// `_NET_SYSTEM_TRAY_S<screen>`); nothing without an XEmbed tray or without the property.
std::optional<QColor> trayForeground();

// The tray's own background behind an embedded icon (root coordinates), read from the screen at
// the icon's empty corners. Nothing when it cannot be read.
std::optional<QColor> backgroundBehind(const QRect& iconGeometry);

// Near-black on a light background, near-white on a dark one: the icon colour with the higher
// contrast.
QColor foregroundFor(const QColor& background);

} // namespace vantrel::app::TrayColors
