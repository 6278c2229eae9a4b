#include "core/shortcuts/HotKeyManager.h"

#include "core/text/Text.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vantrel::core {

HotKeyManager::HotKeyManager(KeyGrabSystem& grabs, MainQueue& queue)
    : grabs(grabs)
    , queue(queue)
    , self(std::make_shared<HotKeyManager*>(this))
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
    if (suspended)
        return {};

    if (!installed) {
        // A failed installation is simply tried again on the next call.
        std::weak_ptr<HotKeyManager*> weak = self;
        installed = grabs.installHandler([weak](HotKeyId id) {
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
        const bool free = taken.emplace(combo.keyCode, combo.modifiers).second;
        if (const auto ref = free ? grabs.registerHotKey(combo.keyCode, combo.modifiers, id) : std::nullopt) {
            refs.push_back(*ref);
            names[counter] = name;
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
    for (const KeyGrabSystem::Ref ref : refs)
        grabs.unregisterHotKey(ref);
    refs.clear();
    names.clear();
}

void HotKeyManager::setSuspended(bool on)
{
    suspended = on;
    if (suspended)
        unregisterAll();
}

std::optional<std::string> HotKeyManager::nameFor(std::uint32_t id) const
{
    if (const auto entry = names.find(id); entry != names.end())
        return entry->second;
    return std::nullopt;
}

void HotKeyManager::handlePress(HotKeyId id)
{
    // Only the id identifies the shortcut; presses of ids unknown since the last registration
    // (or id 0 from an unreadable event) are dropped.
    const auto entry = names.find(id.id);
    if (entry == names.end())
        return;
    // Never call back from inside the system's handler: the receiver may re-register.
    std::weak_ptr<HotKeyManager*> weak = self;
    queue.post([weak, name = entry->second] {
        const auto alive = weak.lock();
        if (!alive)
            return;
        const auto receiver = (*alive)->onTrigger;
        if (receiver)
            receiver(name);
    });
}

} // namespace vantrel::core
