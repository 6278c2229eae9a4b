/*
 * Spells a keysym and KeyCombo modifier bits as a compositor configuration string, using
 * xkbcommon's name for the keysym.
 */
#include "platform/common/ShortcutText.h"

#include "core/shortcuts/KeyCombo.h"

#include <xkbcommon/xkbcommon.h>

namespace vantrel::platform {

std::string shortcutText(std::uint32_t keysym, std::uint32_t modifiers, const ModifierNames& names)
{
    char symbol[64] = {};
    // Keysym 0, or one xkbcommon cannot name, gives an empty text whatever the modifiers.
    if (keysym == 0 || xkb_keysym_get_name(keysym, symbol, sizeof(symbol)) <= 0)
        return {};
    std::string text;
    // Each name carries its own joiner, so parts are just appended: "Mod4+" and "Shift+" with key
    // 1 give "Mod4+Shift+1".
    if (modifiers & core::KeyCombo::cmd)
        text += names.super;
    if (modifiers & core::KeyCombo::control)
        text += names.control;
    if (modifiers & core::KeyCombo::option)
        text += names.alt;
    if (modifiers & core::KeyCombo::shift)
        text += names.shift;
    return text + symbol;
}

} // namespace vantrel::platform
