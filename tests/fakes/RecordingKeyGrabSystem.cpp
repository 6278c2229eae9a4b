/*
 * The in-memory key-grab fake. `installHandler` counts each attempt and uses up the scripted
 * failures before it stores the handler. `registerHotKey` hands out rising refs unless the
 * combination is refused. The two `press` overloads route an id, or the id of a live combination,
 * into the stored handler.
 */
#include "tests/fakes/RecordingKeyGrabSystem.h"

#include <algorithm>
#include <utility>

namespace vantrel::fakes {

bool RecordingKeyGrabSystem::installHandler(Handler newHandler)
{
    ++installAttempts_;
    // Each failure set by `failHandlerInstallations` uses up one call. With a count of 2, the
    // first two calls return false and keep any earlier handler; the third call installs.
    if (failingInstallations_ > 0) {
        --failingInstallations_;
        return false;
    }
    ++installs_;
    handler_ = std::move(newHandler);
    return true;
}

std::optional<core::KeyGrabSystem::Ref> RecordingKeyGrabSystem::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id)
{
    const core::KeyCombo combo{keyCode, modifiers};
    if (refused_.contains(combo)) {
        // A refused attempt is logged with ref 0, a value `nextRef_`, starting at 1, never hands
        // out.
        attempted_.push_back(Registration{0, combo, id});
        return std::nullopt;
    }
    const Registration registration{nextRef_++, combo, id};
    attempted_.push_back(registration);
    active_.push_back(registration);
    return registration.ref;
}

void RecordingKeyGrabSystem::unregisterHotKey(Ref ref)
{
    removed_.push_back(ref);
    std::erase_if(active_, [ref](const Registration& r) { return r.ref == ref; });
}

bool RecordingKeyGrabSystem::press(core::HotKeyId id) const
{
    if (!handler_)
        return false;
    // A copy, so that the handler may reinstall or unregister while it runs.
    const Handler current = handler_;
    current(id);
    return true;
}

bool RecordingKeyGrabSystem::press(std::uint32_t keyCode, std::uint32_t modifiers) const
{
    const core::KeyCombo combo{keyCode, modifiers};
    const auto match = std::find_if(
        active_.begin(), active_.end(), [&combo](const Registration& r) { return r.combo == combo; });
    if (match == active_.end())
        return false;
    return press(match->id);
}

} // namespace vantrel::fakes
