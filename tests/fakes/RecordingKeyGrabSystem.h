#pragma once

#include "core/shortcuts/KeyCombo.h"
#include "core/shortcuts/KeyGrabSystem.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vantrel::fakes {

// Key grabs in memory: records what the manager asks for, refuses chosen combinations, can fail
// to install the handler, and presses keys through the installed handler.
class RecordingKeyGrabSystem : public core::KeyGrabSystem {
public:
    struct Registration {
        Ref ref = 0;
        core::KeyCombo combo;
        core::HotKeyId id;
    };

    bool installHandler(Handler handler) override;
    std::optional<Ref> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id) override;
    void unregisterHotKey(Ref ref) override;

    // Refuse every later registration of `combo`, as when another client already holds it.
    void refuse(core::KeyCombo combo) { refused.insert(combo); }
    // Let the next `count` handler installations fail.
    void failHandlerInstallations(int count) { failingInstallations = count; }

    // Calls the installed handler with `id`, as the system does for a press; false when no
    // handler is installed.
    bool press(core::HotKeyId id) const;
    // Presses a key: the handler receives the id of the live registration of that combination;
    // false when nothing is installed or no live registration matches.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers) const;

    bool hasHandler() const { return static_cast<bool>(handler); }
    int installCalls() const { return installAttempts; }
    int successfulInstalls() const { return installs; }

    // Registrations still in force, in registration order.
    const std::vector<Registration>& live() const { return active; }
    // Every registration attempt, accepted or refused, in call order.
    const std::vector<Registration>& attempts() const { return attempted; }
    // Every unregistered reference, in call order; unknown references are recorded too.
    const std::vector<Ref>& unregistered() const { return removed; }

private:
    Handler handler;
    int installAttempts = 0;
    int installs = 0;
    int failingInstallations = 0;
    Ref nextRef = 1;
    std::unordered_set<core::KeyCombo> refused;
    std::vector<Registration> active;
    std::vector<Registration> attempted;
    std::vector<Ref> removed;
};

} // namespace vantrel::fakes
