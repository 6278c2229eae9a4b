#pragma once

#include "core/common/MainQueue.h"
#include "core/shortcuts/HotKeyRegistering.h"
#include "core/shortcuts/KeyGrabSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {

// Registers the layouts' shortcuts as global key grabs and turns a press back into the layout's
// name, handed to `onTrigger` on a later turn of the main queue.
class HotKeyManager : public HotKeyRegistering {
public:
    // "VNTR": the signature of every registration of this application.
    static constexpr std::uint32_t signature = 0x564E5452;

    HotKeyManager(KeyGrabSystem& grabs, MainQueue& queue);
    // Unregisters everything, so `grabs` must outlive the manager; a press or a posted delivery
    // that still arrives afterwards does nothing.
    ~HotKeyManager() override;

    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    // Called with the layout's name when its shortcut is pressed; the one set at delivery counts.
    std::function<void(const std::string&)> onTrigger;

    // Ids are the 1-based positions of the names in the standard text ordering, so they are
    // reassigned on every call.
    // While suspended nothing is grabbed and this only unregisters (and refuses nothing); the
    // owner registers again after resuming.
    std::vector<std::string> registerBindings(const HotKeyBindings& bindings) override;
    void unregisterAll() override;

    // Suspending releases every grab, so that the application itself receives the keys (the
    // shortcut recorder must see a combination a layout already holds instead of firing it).
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }

    // The layout name registered under `id`, if any.
    std::optional<std::string> nameFor(std::uint32_t id) const;
    // Id → layout name of the registrations in force.
    const std::map<std::uint32_t, std::string>& registeredNames() const { return names_; }
    bool handlerInstalled() const { return installed_; }

private:
    void handlePress(HotKeyId id);

    KeyGrabSystem& grabs_;
    MainQueue& queue_;
    std::vector<KeyGrabSystem::Ref> refs_;
    std::map<std::uint32_t, std::string> names_;
    bool installed_ = false;
    bool suspended_ = false;
    // The installed handler and posted deliveries hold this weakly: the grab system offers no way
    // to remove the handler, so it must be harmless once the manager is gone.
    std::shared_ptr<HotKeyManager*> self_;
};

} // namespace vantrel::core
