/*
 * Grabs key combinations on the root window in every Lock and Num Lock state and passes matching
 * key presses to one handler. A combination's code becomes a keysym through its name in the
 * KeyCombo table, then every keycode the keyboard gives that keysym. Its flags become X modifier
 * masks, with command on whichever modifier holds Super_L. The modifier map is read at the first
 * grab and again on a modifier mapping change, and the keysym table is refreshed on every mapping
 * notice.
 */
#include "platform/x11/X11KeyGrabs.h"

#include "core/shortcuts/KeyCombo.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>

namespace vantrel::x11 {
namespace {

constexpr xcb_keysym_t superL = 0xFFEB;
constexpr xcb_keysym_t numLock = 0xFF7F;
// Lock is left out, so Caps Lock never affects a match; Num Lock's mask is cleared in handle once
// known.
constexpr std::uint16_t relevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
    | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

// The name of a key-table code.
std::optional<std::string> nameOfCode(std::uint32_t keyCode)
{
    for (const auto& [name, code] : core::KeyCombo::table()) {
        if (code == keyCode)
            return name;
    }
    return std::nullopt;
}

} // namespace

std::uint32_t X11KeyGrabs::keysymForCode(std::uint32_t keyCode)
{
    const auto name = nameOfCode(keyCode);
    // A code missing from the table gives 0, which registerHotKey treats as a refusal.
    return name ? keysymForName(*name) : 0;
}

std::uint32_t X11KeyGrabs::keysymForName(const std::string& name)
{
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        // Uppercase letters give 0, so combinations name letters in lowercase.
        if (c >= 'a' && c <= 'z')
            return c; // XK_a … XK_z are the ASCII codes
        if (c >= 0x20 && c < 0x7F && !(c >= 'A' && c <= 'Z'))
            return c; // digits and punctuation likewise
        return 0;
    }
    // f12 gives 0xFFBE + 11 = 0xFFC9, while f0 and f36 give 0.
    if (name.size() >= 2 && name[0] == 'f' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
        const int n = std::stoi(name.substr(1));
        return n >= 1 && n <= 35 ? 0xFFBE + static_cast<std::uint32_t>(n - 1) : 0;
    }
    static const std::map<std::string, std::uint32_t> named = {
        {"space", 0x20},       {"return", 0xFF0D},   {"enter", 0xFF8D},    {"tab", 0xFF09},
        {"escape", 0xFF1B},    {"esc", 0xFF1B},      {"delete", 0xFF08},   {"backspace", 0xFF08},
        {"forwarddelete", 0xFFFF}, {"home", 0xFF50}, {"end", 0xFF57},      {"pageup", 0xFF55},
        {"pagedown", 0xFF56},  {"left", 0xFF51},     {"up", 0xFF52},       {"right", 0xFF53},
        {"down", 0xFF54},      {"minus", 0x2D},      {"equal", 0x3D},      {"comma", 0x2C},
        {"period", 0x2E},      {"slash", 0x2F},      {"semicolon", 0x3B},  {"quote", 0x27},
        {"grave", 0x60},       {"backslash", 0x5C},  {"leftbracket", 0x5B}, {"rightbracket", 0x5D},
    };
    const auto it = named.find(name);
    return it == named.end() ? 0 : it->second;
}

X11KeyGrabs::X11KeyGrabs(Connection& connection)
    : connection_(connection)
{
    // A closed connection leaves no symbols and no listener: registerHotKey refuses everything and
    // installHandler returns false.
    if (!connection.isOpen())
        return;
    symbols_ = xcb_key_symbols_alloc(connection.raw());
    listener_ = connection.addListener([this](const xcb_generic_event_t& event) { handle(event); });
}

X11KeyGrabs::~X11KeyGrabs()
{
    // Grabs are released before the listener and the keysym table go, and one flush sends all the
    // ungrabs.
    for (const auto& [ref, grab] : grabs_)
        ungrab(grab);
    if (connection_.isOpen())
        connection_.flush();
    if (listener_)
        connection_.removeListener(*listener_);
    if (symbols_)
        xcb_key_symbols_free(symbols_);
}

void X11KeyGrabs::readModifierMap()
{
    modifiersRead_ = true;
    xcb_connection_t* c = connection_.raw();
    const auto reply = connection_.collect<xcb_get_modifier_mapping_reply_t>(xcb_get_modifier_mapping(c));
    if (!reply || !symbols_)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    // Rows 0 to 7 are Shift, Lock, Control and Mod1 to Mod5, each with keycodes_per_modifier
    // slots, where 0 marks an empty one. The row gives the mask, so Super_L in row 6 gives 1 << 6,
    // the Mod4 mask.
    const int perModifier = reply->keycodes_per_modifier;
    std::optional<std::uint16_t> super;
    numLockMask_ = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[modifier * perModifier + k];
            if (code == 0)
                continue;
            // The first four keysym columns are checked; Num Lock keeps the last row it appears in
            // and Super_L the first, and Mod4 stands in when Super_L is on none.
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols_, code, column);
                if (sym == numLock)
                    numLockMask_ = static_cast<std::uint16_t>(1u << modifier);
                if (sym == superL && !super)
                    super = static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    superMask_ = super.value_or(XCB_MOD_MASK_4);
}

std::vector<std::uint16_t> X11KeyGrabs::variants(std::uint16_t modifiers) const
{
    // Control becomes Control and Control+Lock, plus Control+NumLock and all three once Num Lock
    // has a mask, so a grab holds in every lock state.
    std::vector<std::uint16_t> result{modifiers, static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK)};
    if (numLockMask_) {
        result.push_back(static_cast<std::uint16_t>(modifiers | numLockMask_));
        result.push_back(static_cast<std::uint16_t>(modifiers | numLockMask_ | XCB_MOD_MASK_LOCK));
    }
    return result;
}

bool X11KeyGrabs::installHandler(Handler newHandler)
{
    handler_ = std::move(newHandler);
    return listener_.has_value();
}

std::optional<X11KeyGrabs::Ref> X11KeyGrabs::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                            core::HotKeyId id)
{
    if (!connection_.isOpen() || !symbols_)
        return std::nullopt;
    // Read at the first grab: a command that grabs nothing spares the round trips.
    if (!modifiersRead_)
        readModifierMap();
    const xcb_keysym_t keysym = keysymForCode(keyCode);
    if (keysym == 0)
        return std::nullopt;

    Grab grab;
    grab.id = id;
    // Every keycode carrying the keysym is grabbed, each only once; the list ends at XCB_NO_SYMBOL
    // and is freed here.
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym)) {
        for (const xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (std::find(grab.keycodes.begin(), grab.keycodes.end(), *code) == grab.keycodes.end())
                grab.keycodes.push_back(*code);
        }
        std::free(codes);
    }
    if (grab.keycodes.empty())
        return std::nullopt;
    // Option maps to Mod1, and command maps to the Super modifier found in the map.
    if (modifiers & core::KeyCombo::cmd)
        grab.modifiers |= superMask_;
    if (modifiers & core::KeyCombo::option)
        grab.modifiers |= XCB_MOD_MASK_1;
    if (modifiers & core::KeyCombo::control)
        grab.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & core::KeyCombo::shift)
        grab.modifiers |= XCB_MOD_MASK_SHIFT;

    // Another client holding any variant answers BadAccess; failure is expected here, so these
    // are the checked requests, all sent before one wait.
    struct Attempt {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Attempt> attempts;
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t keycode : grab.keycodes) {
        for (const std::uint16_t variant : variants(grab.modifiers)) {
            const auto cookie = xcb_grab_key_checked(connection_.raw(), 1, connection_.root(), variant, keycode,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            attempts.push_back({keycode, variant, cookie});
            cookies.push_back(cookie);
        }
    }
    // One wait answers all the checked grabs; errors[i] belongs to attempts[i].
    const auto errors = connection_.check(cookies);
    const bool refused = std::any_of(errors.begin(), errors.end(), [](const Error& e) { return e != nullptr; });
    // All or nothing: the variants that succeeded are released, since the refused ones were never
    // held.
    if (refused) {
        for (std::size_t i = 0; i < attempts.size(); ++i) {
            if (!errors[i])
                xcb_ungrab_key(connection_.raw(), attempts[i].keycode, connection_.root(), attempts[i].modifiers);
        }
        // Answered only once the partial grabs are released: the combination is free for
        // others when this returns.
        connection_.collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_.raw()));
        return std::nullopt;
    }
    // Refs only count up, so a stale ref finds nothing in unregisterHotKey and is ignored.
    const Ref ref = nextRef_++;
    grabs_.emplace(ref, std::move(grab));
    return ref;
}

void X11KeyGrabs::ungrab(const Grab& grab)
{
    if (!connection_.isOpen())
        return;
    for (const xcb_keycode_t keycode : grab.keycodes) {
        for (const std::uint16_t variant : variants(grab.modifiers))
            xcb_ungrab_key(connection_.raw(), keycode, connection_.root(), variant);
    }
}

void X11KeyGrabs::unregisterHotKey(Ref ref)
{
    const auto it = grabs_.find(ref);
    if (it == grabs_.end())
        return;
    ungrab(it->second);
    connection_.flush();
    grabs_.erase(it);
}

void X11KeyGrabs::handle(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) {
        // Copied because the refresh call takes a non-const event.
        auto copy = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (symbols_)
            xcb_refresh_keyboard_mapping(symbols_, &copy);
        // The map is read again only if a grab already read it, so commands without grabs still
        // make no round trips.
        if (copy.request == XCB_MAPPING_MODIFIER && modifiersRead_)
            readModifierMap();
        return;
    }
    if (type != XCB_KEY_PRESS)
        return;
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    // Control+a pressed with Caps Lock and Num Lock on arrives as Control|Lock|NumLock. The
    // relevant mask drops Lock and the NumLock mask is cleared, leaving Control, which equals
    // wanted.
    const std::uint16_t state = press.state & relevantModifiers & ~numLockMask_;
    for (const auto& [ref, grab] : grabs_) {
        const std::uint16_t wanted = grab.modifiers & ~numLockMask_;
        // The search stops at the first matching grab, with or without a handler.
        if (state == wanted
            && std::find(grab.keycodes.begin(), grab.keycodes.end(), press.detail) != grab.keycodes.end()) {
            if (handler_)
                handler_(grab.id);
            return;
        }
    }
}

} // namespace vantrel::x11
