/*
 * Turns key events into the names of the shortcut key table, and Qt modifiers into KeyCombo flags.
 * nameOf first asks the X server, over Qt's own xcb connection, for the unshifted keysym of the
 * physical key and names that. Only when no keysym is available does it fall back to Qt's key
 * code, which already reflects Shift. Both namers cover the same keys: letters in lower case,
 * digits, F1 to F12, space, tab, return and the four arrows. The modifier helpers let the recorder
 * tell a held modifier from a real key, and which flag that modifier adds.
 */
#include "app/views/KeyNames.h"

#include "core/shortcuts/KeyCombo.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace vantrel::app::KeyNames {

namespace {

// Keysyms (X11/keysymdef.h) of the keys in the table.
constexpr std::uint32_t xkSpace = 0x0020;
constexpr std::uint32_t xk0 = 0x0030;
constexpr std::uint32_t xk9 = 0x0039;
constexpr std::uint32_t xkA = 0x0041;
constexpr std::uint32_t xkZ = 0x005a;
constexpr std::uint32_t xka = 0x0061;
constexpr std::uint32_t xkz = 0x007a;
constexpr std::uint32_t xkTab = 0xff09;
constexpr std::uint32_t xkIsoLeftTab = 0xfe20;
constexpr std::uint32_t xkReturn = 0xff0d;
constexpr std::uint32_t xkKpEnter = 0xff8d;
constexpr std::uint32_t xkLeft = 0xff51;
constexpr std::uint32_t xkUp = 0xff52;
constexpr std::uint32_t xkRight = 0xff53;
constexpr std::uint32_t xkDown = 0xff54;
constexpr std::uint32_t xkF1 = 0xffbe;
constexpr std::uint32_t xkF12 = 0xffc9;

// Upper-case letter keysyms fold to lower case: 'A' (0x41) gives 0x41 − 0x41 + 0x61, which is 'a'.
// Function keys count up from xkF1, so the keysym four above it gives 4 + 1 = 5, "f5".
std::optional<std::string> nameOfKeysym(std::uint32_t sym)
{
    if (sym >= xka && sym <= xkz)
        return std::string(1, static_cast<char>(sym));
    if (sym >= xkA && sym <= xkZ)
        return std::string(1, static_cast<char>(sym - xkA + xka));
    if (sym >= xk0 && sym <= xk9)
        return std::string(1, static_cast<char>(sym));
    if (sym >= xkF1 && sym <= xkF12)
        return "f" + std::to_string(sym - xkF1 + 1);
    switch (sym) {
    case xkSpace: return "space";
    case xkTab:
    // Shift+Tab arrives as ISO Left Tab, so both keysyms name the same "tab".
    case xkIsoLeftTab: return "tab";
    case xkReturn:
    case xkKpEnter: return "return";
    case xkLeft: return "left";
    case xkRight: return "right";
    case xkUp: return "up";
    case xkDown: return "down";
    default: return std::nullopt;
    }
}

// The unshifted keysym of an X key code, through Qt's own connection to the server.
std::optional<std::uint32_t> baseKeysym(std::uint32_t keycode)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // X key codes fit in the one-byte xcb_keycode_t, so 0 and anything above 255 cannot be looked
    // up. There is also nothing to ask when Qt is not running on X11.
    if (!x11 || keycode == 0 || keycode > 255)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    if (!connection)
        return std::nullopt;
    struct Free {
        void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
    };
    // Read once: the keyboard mapping of a session rarely changes, and a stale map only affects
    // which name a recorded key gets.
    static const std::unique_ptr<xcb_key_symbols_t, Free> symbols(xcb_key_symbols_alloc(connection));
    if (!symbols)
        return std::nullopt;
    // Column 0 is the keysym without Shift or other levels, which is why Shift+1 is named "1".
    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols.get(), static_cast<xcb_keycode_t>(keycode), 0);
    if (sym == XCB_NO_SYMBOL)
        return std::nullopt;
    return sym;
}

} // namespace

std::optional<std::string> nameOfQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return "f" + std::to_string(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space: return "space";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "return";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    default: return std::nullopt;
    }
}

std::optional<std::string> nameOf(const QKeyEvent& event)
{
    // Once the X lookup yields a keysym, that keysym decides the result. A keysym outside the
    // table gives nothing, and Qt's key is not tried.
    if (const auto sym = baseKeysym(event.nativeScanCode()))
        return nameOfKeysym(*sym);
    return nameOfQtKey(event.key());
}

// Only Shift, Control, Alt and Meta carry over. Other Qt modifiers, such as the keypad flag, are
// dropped.
std::uint64_t eventFlags(unsigned int qtModifiers)
{
    std::uint64_t flags = 0;
    if (qtModifiers & Qt::ShiftModifier)
        flags |= core::KeyCombo::eventShift;
    if (qtModifiers & Qt::ControlModifier)
        flags |= core::KeyCombo::eventControl;
    if (qtModifiers & Qt::AltModifier)
        flags |= core::KeyCombo::eventOption;
    if (qtModifiers & Qt::MetaModifier)
        flags |= core::KeyCombo::eventCommand;
    return flags;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// AltGr, the Hyper keys and the two locks count as modifier keys for isModifierKey but add no flag
// here.
std::uint64_t flagOfModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: return core::KeyCombo::eventShift;
    case Qt::Key_Control: return core::KeyCombo::eventControl;
    case Qt::Key_Alt: return core::KeyCombo::eventOption;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return core::KeyCombo::eventCommand;
    default: return 0;
    }
}

} // namespace vantrel::app::KeyNames
