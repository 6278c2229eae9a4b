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
    void refuse(core::KeyCombo combo) { refused_.insert(combo); }
    // Let the next `count` handler installations fail.
    void failHandlerInstallations(int count) { failingInstallations_ = count; }

    // Calls the installed handler with `id`, as the system does for a press; false when no
    // handler is installed.
    bool press(core::HotKeyId id) const;
    // Presses a key: the handler receives the id of the live registration of that combination;
    // false when nothing is installed or no live registration matches.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers) const;

    bool hasHandler() const { return static_cast<bool>(handler_); }
    int installCalls() const { return installAttempts_; }
    int successfulInstalls() const { return installs_; }

    // Registrations still in force, in registration order.
    const std::vector<Registration>& live() const { return active_; }
    // Every registration attempt, accepted or refused, in call order.
    const std::vector<Registration>& attempts() const { return attempted_; }
    // Every unregistered reference, in call order; unknown references are recorded too.
    const std::vector<Ref>& unregistered() const { return removed_; }

private:
    Handler handler_;
    int installAttempts_ = 0;
    int installs_ = 0;
    int failingInstallations_ = 0;
    Ref nextRef_ = 1;
    std::unordered_set<core::KeyCombo> refused_;
    std::vector<Registration> active_;
    std::vector<Registration> attempted_;
    std::vector<Ref> removed_;
};

} // namespace vantrel::fakes
