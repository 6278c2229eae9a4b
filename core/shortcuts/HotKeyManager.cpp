#include "core/shortcuts/HotKeyManager.h"

#include "core/text/Text.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vantrel::core {

HotKeyManager::HotKeyManager(KeyGrabSystem& grabs, MainQueue& queue)
    : grabs_(grabs)
    , queue_(queue)
    , self_(std::make_shared<HotKeyManager*>(this))
{
}

HotKeyManager::~HotKeyManager()
{
    unregisterAll();
}

std::vector<std::string> HotKeyManager::registerBindings(const HotKeyBindings& bindings)
{
    // Start clean, so that a removed shortcut stops working and ids can be reused.
    unregisterAll();
    if (suspended_)
        return {};

    if (!installed_) {
        // A failed installation is simply tried again on the next call.
        std::weak_ptr<HotKeyManager*> weak = self_;
        installed_ = grabs_.installHandler([weak](HotKeyId id) {
            if (const auto alive = weak.lock())
                (*alive)->handlePress(id);
        });
    }

    // The map is in byte order already; the stable sort keeps that order among canonically
    // equivalent names, so the ids stay the same from call to call.
    std::vector<std::pair<std::string, KeyCombo>> sorted(bindings.begin(), bindings.end());
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return text::standardLess(a.first, b.first); });

    std::vector<std::string> refused;
    std::uint32_t counter = 1;
    // X lets one client grab a key twice, so a shortcut already taken by an earlier workspace of
    // this call (a hand-edited file can hold two) is refused here, as the system refuses a
    // shortcut taken by another program.
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
    for (const auto& [name, combo] : sorted) {
        const HotKeyId id{signature, counter};
        // A hand-edited file may hold a combination that would take over typing (a bare key,
        // Shift+A): it is refused, never grabbed.
        const bool free = !combo.takesOverTyping() && taken.emplace(combo.keyCode, combo.modifiers).second;
        if (const auto ref = free ? grabs_.registerHotKey(combo.keyCode, combo.modifiers, id) : std::nullopt) {
            refs_.push_back(*ref);
            names_[counter] = name;
        } else {
            refused.push_back(name);
        }
        // Every entry takes its position, refused or not.
        ++counter;
    }
    return refused;
}

void HotKeyManager::unregisterAll()
{
    for (const KeyGrabSystem::Ref ref : refs_)
        grabs_.unregisterHotKey(ref);
    refs_.clear();
    names_.clear();
}

void HotKeyManager::setSuspended(bool on)
{
    suspended_ = on;
    if (suspended_)
        unregisterAll();
}

std::optional<std::string> HotKeyManager::nameFor(std::uint32_t id) const
{
    if (const auto entry = names_.find(id); entry != names_.end())
        return entry->second;
    return std::nullopt;
}

void HotKeyManager::handlePress(HotKeyId id)
{
    // Only the id identifies the shortcut; presses of ids unknown since the last registration
    // (or id 0 from an unreadable event) are dropped.
    const auto entry = names_.find(id.id);
    if (entry == names_.end())
        return;
    // Never call back from inside the system's handler: the receiver may re-register.
    std::weak_ptr<HotKeyManager*> weak = self_;
    queue_.post([weak, name = entry->second] {
        const auto alive = weak.lock();
        if (!alive)
            return;
        const auto receiver = (*alive)->onTrigger;
        if (receiver)
            receiver(name);
    });
}

} // namespace vantrel::core
