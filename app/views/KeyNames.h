#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QKeyEvent;

namespace vantrel::app::KeyNames {

// The key table's name of the key pressed ("a", "1", "space", "f5", …), read from the unshifted
// meaning of the physical key when the X server reports it (so Shift+1 is "1", not "!"), else from
// Qt's key; nothing for a key outside the table.
std::optional<std::string> nameOf(const QKeyEvent& event);

// The key-table name for a Qt key, when it has one.
std::optional<std::string> nameOfQtKey(int qtKey);

// Qt's keyboard modifiers as the modifier flags KeyCombo::from reads (Meta is the Super key).
std::uint64_t eventFlags(unsigned int qtModifiers);

// True for Shift, Control, Alt, Meta/Super, AltGr, Caps Lock and Num Lock.
bool isModifierKey(int qtKey);

// The flag a modifier key itself stands for (0 for the locks).
std::uint64_t flagOfModifierKey(int qtKey);

} // namespace vantrel::app::KeyNames
