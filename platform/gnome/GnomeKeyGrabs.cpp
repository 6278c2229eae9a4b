/*
 * Maps hot keys onto the extension's numbered shortcut slots through the channel. registerHotKey
 * turns a key code and modifiers into a GTK accelerator, takes the lowest free slot and keeps the
 * binding only when GNOME Shell accepts it. The pressed callback maps a reported slot back to its
 * hot-key id. Bindings live in bindings_ under an increasing Ref, and bindAgain replays them after
 * the extension comes back.
 */
#include "platform/gnome/GnomeKeyGrabs.h"

#include "platform/common/ShortcutText.h"
#include "platform/x11/X11KeyGrabs.h"


#include <set>

namespace vantrel::gnome {

GnomeKeyGrabs::GnomeKeyGrabs(GnomeShellChannel& channel)
    : channel_(channel)
{
}

GnomeKeyGrabs::~GnomeKeyGrabs()
{
    // Cleared before the slots are released: a press still waiting in the queue then finds no
    // callback and never reaches this destroyed object.
    channel_.setShortcutPressed(nullptr);
    if (channel_.isOpen()) {
        for (const auto& [ref, binding] : bindings_)
            channel_.setShortcut(binding.slot, {});
    }
}

bool GnomeKeyGrabs::installHandler(Handler handler)
{
    handler_ = std::move(handler);
    channel_.setShortcutPressed([this](std::uint32_t slot) {
        for (const auto& [ref, binding] : bindings_) {
            if (binding.slot == slot && handler_)
                handler_(binding.id);
        }
    });
    return true;
}

std::string GnomeKeyGrabs::accelerator(std::uint32_t keyCode, std::uint32_t modifiers)
{
    return platform::shortcutText(x11::X11KeyGrabs::keysymForCode(keyCode), modifiers,
                                  {"<Super>", "<Control>", "<Alt>", "<Shift>"});
}

std::optional<GnomeKeyGrabs::Ref> GnomeKeyGrabs::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                                core::HotKeyId id)
{
    const std::string combo = accelerator(keyCode, modifiers);
    if (combo.empty())
        return std::nullopt;
    // An accelerator already held is refused outright. Slots fill lowest first: with slots 0 and 2
    // taken the new binding gets 1, and with all 16 held there is none.
    std::set<std::uint32_t> taken;
    for (const auto& [ref, binding] : bindings_) {
        if (binding.accelerator == combo)
            return std::nullopt;
        taken.insert(binding.slot);
    }
    std::uint32_t slot = 0;
    while (slot < slotCount && taken.count(slot))
        ++slot;
    if (slot == slotCount)
        return std::nullopt;
    const auto accepted = channel_.setShortcut(slot, combo);
    // Both no answer (nothing) and a refusal (false) fail the registration, and next_ only
    // advances once the slot is really bound.
    if (!accepted || !*accepted)
        return std::nullopt;
    bindings_[++next_] = {slot, combo, id};
    return next_;
}

void GnomeKeyGrabs::unregisterHotKey(Ref ref)
{
    const auto it = bindings_.find(ref);
    if (it == bindings_.end())
        return;
    channel_.setShortcut(it->second.slot, {});
    bindings_.erase(it);
}

void GnomeKeyGrabs::bindAgain()
{
    for (const auto& [ref, binding] : bindings_)
        channel_.setShortcut(binding.slot, binding.accelerator);
}

} // namespace vantrel::gnome
