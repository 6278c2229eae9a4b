#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::core {

// A global shortcut: a key code of the key table and a set of modifier bits. The numbers are the
// ones stored in the workspace file; the platform layer maps them to its own keys.
struct KeyCombo {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    // Modifier bits of `modifiers`.
    static constexpr std::uint32_t cmd = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;

    // Key-event modifier flags read by `from` and `modifierSymbols`; every other bit is ignored.
    static constexpr std::uint64_t eventShift = 0x20000;
    static constexpr std::uint64_t eventControl = 0x40000;
    static constexpr std::uint64_t eventOption = 0x80000;
    static constexpr std::uint64_t eventCommand = 0x100000;

    // The combination of a pressed key, or nothing when it cannot be a shortcut (no modifier, a
    // key outside `table()`, or a combination that takes over typing).
    static std::optional<KeyCombo> from(std::uint32_t keyCode, std::uint64_t eventModifiers);

    // Parses texts such as "super+shift+1", "Ctrl + Alt + Space", "cmd+shift+1" or "opt+F5";
    // Super is also spelt cmd, command, meta or win, Alt also opt or option. A combination that
    // takes over typing (shift+a) still parses, so that the caller can say why it is refused.
    static std::optional<KeyCombo> parse(std::string_view text);

    // The names of the held modifiers as displayString writes them ("Shift+Super"), for echoing
    // while keys are held; empty when none is held.
    static std::string modifierSymbols(std::uint64_t eventModifiers);

    // Lower-case key name → key code: the keys that may carry a shortcut.
    static const std::unordered_map<std::string, std::uint32_t>& table();
    // Key code → display name of the keys whose table name is not simply upper-cased ("Space",
    // "Return", "Left"); takes precedence over the table for display.
    static const std::unordered_map<std::uint32_t, std::string>& symbols();

    // True when grabbing the combination would take keys away from typing: no modifier at all, or
    // Shift alone with a key that types a character (a letter, a digit, Space, Return, Tab).
    // Such a combination is never grabbed, whichever way it came in.
    bool takesOverTyping() const;

    // As Linux desktops show shortcuts, modifiers in GTK's order: Ctrl+Alt+Space, Shift+Super+1.
    std::string displayString() const;

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

} // namespace vantrel::core

template <>
struct std::hash<vantrel::core::KeyCombo> {
    std::size_t operator()(const vantrel::core::KeyCombo& combo) const noexcept
    {
        const std::size_t h = std::hash<std::uint32_t>{}(combo.keyCode);
        return h ^ (std::hash<std::uint32_t>{}(combo.modifiers) + 0x9e3779b9 + (h << 6) + (h >> 2));
    }
};
