#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::platform {

// How a compositor's configuration spells each modifier, with what joins it to the next part
// ("<Super>" in GSettings, "Mod4+" in sway's).
struct ModifierNames {
    std::string_view super;
    std::string_view control;
    std::string_view alt;
    std::string_view shift;
};

// A shortcut as a compositor's configuration writes it: the held modifiers (KeyCombo's bits) in
// Super, Control, Alt, Shift order, then the name of the key's X keysym ("<Super><Shift>1",
// "Mod4+Ctrl+space"); empty for a keysym without a name.
std::string shortcutText(std::uint32_t keysym, std::uint32_t modifiers, const ModifierNames& names);

} // namespace vantrel::platform
