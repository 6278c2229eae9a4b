#include "core/shortcuts/KeyCombo.h"

#include "core/text/Text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cctype>
#include <vector>

namespace vantrel::core {
namespace {

// The names Linux desktops give the modifiers in their shortcut settings; `cmd` is the Super key.
constexpr std::string_view shiftName = "Shift";
constexpr std::string_view controlName = "Ctrl";
constexpr std::string_view optionName = "Alt";
constexpr std::string_view cmdName = "Super";

// Unicode lower case, independent of the user's locale: the key names are ASCII, but a piece
// typed in another script must not be mistaken for one by byte-wise folding.
std::string lowercased(std::string_view text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t plus = text.find('+', start);
        const std::size_t end = plus == std::string_view::npos ? text.size() : plus;
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    return pieces;
}

std::uint32_t modifiersOfEvent(std::uint64_t eventModifiers)
{
    std::uint32_t set = 0;
    if (eventModifiers & KeyCombo::eventControl)
        set |= KeyCombo::control;
    if (eventModifiers & KeyCombo::eventOption)
        set |= KeyCombo::option;
    if (eventModifiers & KeyCombo::eventShift)
        set |= KeyCombo::shift;
    if (eventModifiers & KeyCombo::eventCommand)
        set |= KeyCombo::cmd;
    return set;
}

// The held modifiers' names joined by "+", in the order GTK's accelerator labels use
// (Shift, Ctrl, Alt, Super), so a combination reads as in the desktop's keyboard settings.
std::string namesOf(std::uint32_t modifiers)
{
    std::string names;
    const auto add = [&names](std::string_view name) {
        if (!names.empty())
            names += '+';
        names += name;
    };
    if (modifiers & KeyCombo::shift)
        add(shiftName);
    if (modifiers & KeyCombo::control)
        add(controlName);
    if (modifiers & KeyCombo::option)
        add(optionName);
    if (modifiers & KeyCombo::cmd)
        add(cmdName);
    return names;
}

// The table's name of `keyCode`, by a scan of its values (there is no reverse index).
const std::string* nameOfCode(std::uint32_t keyCode)
{
    for (const auto& [name, code] : KeyCombo::table()) {
        if (code == keyCode)
            return &name;
    }
    return nullptr;
}

std::uint32_t modifierOfWord(std::string_view word)
{
    // Super has many names: Super on Linux desktops, Meta in Qt and KDE, Win on the key cap.
    if (word == "cmd" || word == "command" || word == "super" || word == "meta" || word == "win")
        return KeyCombo::cmd;
    if (word == "shift")
        return KeyCombo::shift;
    if (word == "opt" || word == "option" || word == "alt")
        return KeyCombo::option;
    if (word == "ctrl" || word == "control")
        return KeyCombo::control;
    return 0;
}

} // namespace

const std::unordered_map<std::string, std::uint32_t>& KeyCombo::table()
{
    // Key codes of the US-ANSI key positions; they are what the workspace file stores.
    static const std::unordered_map<std::string, std::uint32_t> keys = {
        {"a", 0}, {"s", 1}, {"d", 2}, {"f", 3}, {"h", 4}, {"g", 5}, {"z", 6}, {"x", 7}, {"c", 8},
        {"v", 9}, {"b", 11}, {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15}, {"y", 16}, {"t", 17},
        {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"6", 22}, {"5", 23}, {"9", 25}, {"7", 26},
        {"8", 28}, {"0", 29},
        {"o", 31}, {"u", 32}, {"i", 34}, {"p", 35}, {"l", 37}, {"j", 38}, {"k", 40}, {"n", 45},
        {"m", 46},
        {"space", 49}, {"return", 36}, {"tab", 48}, {"left", 123}, {"right", 124}, {"down", 125},
        {"up", 126},
        {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f4", 118}, {"f5", 96}, {"f6", 97}, {"f7", 98},
        {"f8", 100}, {"f9", 101}, {"f10", 109}, {"f11", 103}, {"f12", 111},
    };
    return keys;
}

const std::unordered_map<std::uint32_t, std::string>& KeyCombo::symbols()
{
    static const std::unordered_map<std::uint32_t, std::string> glyphs = {
        {49, "Space"}, {36, "Return"}, {48, "Tab"}, {123, "Left"}, {124, "Right"}, {125, "Down"},
        {126, "Up"},
    };
    return glyphs;
}

std::optional<KeyCombo> KeyCombo::from(std::uint32_t keyCode, std::uint64_t eventModifiers)
{
    // A key without a modifier is never a shortcut, whatever the key.
    const std::uint32_t modifiers = modifiersOfEvent(eventModifiers);
    if (modifiers == 0)
        return std::nullopt;
    if (nameOfCode(keyCode) == nullptr)
        return std::nullopt;
    const KeyCombo combo{keyCode, modifiers};
    if (combo.takesOverTyping())
        return std::nullopt;
    return combo;
}

bool KeyCombo::takesOverTyping() const
{
    if (modifiers == 0)
        return true;
    if ((modifiers & ~shift) != 0)
        return false;
    // With Shift alone, the keys that type: single-character names (letters and digits), and the
    // keys that type blanks.
    const std::string* name = nameOfCode(keyCode);
    if (name == nullptr)
        return false;
    return name->size() == 1 || *name == "space" || *name == "return" || *name == "tab";
}

std::optional<KeyCombo> KeyCombo::parse(std::string_view text)
{
    const std::string lower = lowercased(text);
    std::uint32_t modifiers = 0;
    std::optional<std::uint32_t> key;
    for (const std::string_view rawPiece : nonEmptyPieces(lower)) {
        const std::string piece = text::trimmed(rawPiece, text::TrimSet::blanks);
        if (const std::uint32_t modifier = modifierOfWord(piece)) {
            modifiers |= modifier;
            continue;
        }
        // Anything else is the key; a blank piece fails the lookup like an unknown name.
        if (key)
            return std::nullopt;
        const auto entry = table().find(std::string(piece));
        if (entry == table().end())
            return std::nullopt;
        key = entry->second;
    }
    if (!key || modifiers == 0)
        return std::nullopt;
    return KeyCombo{*key, modifiers};
}

std::string KeyCombo::modifierSymbols(std::uint64_t eventModifiers)
{
    return namesOf(modifiersOfEvent(eventModifiers));
}

std::string KeyCombo::displayString() const
{
    std::string result = namesOf(modifiers);
    if (!result.empty())
        result += '+';
    if (const auto symbol = symbols().find(keyCode); symbol != symbols().end()) {
        result += symbol->second;
    } else if (const std::string* name = nameOfCode(keyCode)) {
        for (const char c : *name)
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
        result += '?';
    }
    return result;
}

} // namespace vantrel::core
