#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel::core {

// The identifier handed to the system with each registration and carried back by its presses.
struct HotKeyId {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    friend bool operator==(const HotKeyId&, const HotKeyId&) = default;
};

// The platform's global key grabs, beneath the hot-key manager.
class KeyGrabSystem {
public:
    using Handler = std::function<void(HotKeyId)>;
    using Ref = std::uint64_t; // opaque handle of one registration

    virtual ~KeyGrabSystem() = default;

    // Installs the one handler for pressed hot keys; false when it could not be installed.
    virtual bool installHandler(Handler handler) = 0;

    // Registers `keyCode` (a key-table code) with `modifiers` (KeyCombo bits); nothing when the
    // system refuses it (for example another client holds the combination).
    virtual std::optional<Ref> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyId id) = 0;

    virtual void unregisterHotKey(Ref ref) = 0;
};

} // namespace vantrel::core
