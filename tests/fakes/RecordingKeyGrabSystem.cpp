#include "tests/fakes/RecordingKeyGrabSystem.h"

#include <algorithm>
#include <utility>

namespace vantrel::fakes {

bool RecordingKeyGrabSystem::installHandler(Handler newHandler)
{
    ++installAttempts;
    if (failingInstallations > 0) {
        --failingInstallations;
        return false;
    }
    ++installs;
    handler = std::move(newHandler);
    return true;
}

std::optional<core::KeyGrabSystem::Ref> RecordingKeyGrabSystem::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id)
{
    const core::KeyCombo combo{keyCode, modifiers};
    if (refused.contains(combo)) {
        attempted.push_back(Registration{0, combo, id});
        return std::nullopt;
    }
    const Registration registration{nextRef++, combo, id};
    attempted.push_back(registration);
    active.push_back(registration);
    return registration.ref;
}

void RecordingKeyGrabSystem::unregisterHotKey(Ref ref)
{
    removed.push_back(ref);
    std::erase_if(active, [ref](const Registration& r) { return r.ref == ref; });
}

bool RecordingKeyGrabSystem::press(core::HotKeyId id) const
{
    if (!handler)
        return false;
    // A copy, so that the handler may reinstall or unregister while it runs.
    const Handler current = handler;
    current(id);
    return true;
}

bool RecordingKeyGrabSystem::press(std::uint32_t keyCode, std::uint32_t modifiers) const
{
    const core::KeyCombo combo{keyCode, modifiers};
    const auto match = std::find_if(
        active.begin(), active.end(), [&combo](const Registration& r) { return r.combo == combo; });
    if (match == active.end())
        return false;
    return press(match->id);
}

} // namespace vantrel::fakes
