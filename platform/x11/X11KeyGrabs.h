#pragma once

#include "core/shortcuts/KeyGrabSystem.h"
#include "platform/x11/Connection.h"

#include <map>
#include <optional>
#include <vector>

struct _XCBKeySymbols;

namespace vantrel::x11 {

// Global shortcuts as key grabs on the root window.
//
// A key-table code becomes its key name, the name an X keysym, the keysym the keycodes that
// produce it. Modifiers: cmd → the modifier holding Super_L (Mod4 when none does), option → Mod1,
// control → Control, shift → Shift. Every combination is grabbed four times, with and without
// NumLock and CapsLock, so that it works whatever their state; if the server refuses any of
// them (another client holds it), the others are released and the shortcut is refused.
// Presses arrive through Connection::dispatchPendingEvents.
class X11KeyGrabs : public core::KeyGrabSystem {
public:
    explicit X11KeyGrabs(Connection& connection);
    ~X11KeyGrabs() override;

    bool installHandler(Handler handler) override;
    std::optional<Ref> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id) override;
    void unregisterHotKey(Ref ref) override;

    // The X keysym of a key name of the key table ("a", "1", "left", "f5"); 0 when unknown.
    static std::uint32_t keysymForName(const std::string& name);
    // The X keysym of a key code of the key table; 0 for a code outside it.
    static std::uint32_t keysymForCode(std::uint32_t keyCode);

private:
    struct Grab {
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifiers = 0; // without NumLock and CapsLock
        core::HotKeyId id;
    };

    void readModifierMap();
    std::vector<std::uint16_t> variants(std::uint16_t modifiers) const;
    void ungrab(const Grab& grab);
    void handle(const xcb_generic_event_t& event);

    Connection& connection_;
    _XCBKeySymbols* symbols_ = nullptr; // xcb_key_symbols_t
    std::uint16_t superMask_ = XCB_MOD_MASK_4;
    std::uint16_t numLockMask_ = 0;
    bool modifiersRead_ = false;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
    Handler handler_;
    std::optional<Connection::ListenerId> listener_;
};

} // namespace vantrel::x11
