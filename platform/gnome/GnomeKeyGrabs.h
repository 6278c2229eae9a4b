#pragma once

#include "core/shortcuts/KeyGrabSystem.h"
#include "platform/gnome/GnomeShellChannel.h"

#include <map>
#include <optional>
#include <string>

namespace vantrel::gnome {

// Global shortcuts on GNOME's Wayland session, where no client may grab keys: each shortcut takes
// one of our extension's slots (a key of its settings schema bound with GNOME Shell's
// keybindings), and the extension reports the slot pressed. A combination GNOME Shell refuses
// (taken by another binding, or not one it understands) is a refused shortcut. When the extension
// comes back (enabled again, GNOME Shell restarted) the shortcuts are bound again.
class GnomeKeyGrabs : public core::KeyGrabSystem {
public:
    static constexpr std::uint32_t slotCount = 16;

    explicit GnomeKeyGrabs(GnomeShellChannel& channel);
    ~GnomeKeyGrabs() override;

    bool installHandler(Handler handler) override;
    std::optional<Ref> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id) override;
    void unregisterHotKey(Ref ref) override;

    // GTK's form of a key-table code with KeyCombo modifier bits ("<Super><Shift>1"), as GNOME
    // Shell's keybindings read it; empty when the key has no keysym.
    static std::string accelerator(std::uint32_t keyCode, std::uint32_t modifiers);

    // Binds every held shortcut again (the extension lost them when it stopped).
    void bindAgain();

private:
    struct Binding {
        std::uint32_t slot = 0;
        std::string accelerator;
        core::HotKeyId id;
    };

    GnomeShellChannel& channel_;
    Handler handler_;
    Ref next_ = 0;
    std::map<Ref, Binding> bindings_;
};

} // namespace vantrel::gnome
