#pragma once

#include "core/shortcuts/KeyGrabSystem.h"
#include "platform/sway/SwayIpc.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace vantrel::sway {

// Global shortcuts on sway, where no client may grab keys: each shortcut is a runtime binding
// `bindsym --no-repeat COMBO nop layout-vantrel:ID`, and its presses come back as `binding`
// events on a connection of its own (`fd`, read by `dispatch`). sway replaces a binding of the
// user's config without a word, so a combination the config binds is refused instead. After a
// config reload (which drops runtime bindings) they are bound again; they are unbound when this
// object goes.
class SwayKeyGrabs : public core::KeyGrabSystem {
public:
    static constexpr const char* commandPrefix = "nop layout-vantrel:";

    // `socketPath` empty: $SWAYSOCK. Subscribes to the events at once.
    explicit SwayKeyGrabs(std::string socketPath = {});
    ~SwayKeyGrabs() override;

    bool installHandler(Handler handler) override;
    std::optional<Ref> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id) override;
    void unregisterHotKey(Ref ref) override;

    // The event connection, to be watched for reading; -1 when there is none.
    int fd() const { return events_.fd(); }
    // Reads the waiting events: presses go to the handler, a reload binds again.
    void dispatch();

    // sway's form of a key-table code with KeyCombo modifier bits ("Mod4+Shift+1"); empty when
    // the key has no keysym.
    static std::string comboText(std::uint32_t keyCode, std::uint32_t modifiers);
    // A binding's combination reduced for comparison: lower case, modifiers sorted and named one
    // way (Mod4 for Super, Mod1 for Alt, Ctrl, Shift), `$variables` replaced from `variables`.
    static std::string normalized(const std::string& combo, const std::map<std::string, std::string>& variables = {});
    // The normalised combinations a config text binds with bindsym.
    static std::set<std::string> configBindings(const std::string& config);

private:
    bool subscribe();
    bool bind(const std::string& combo, core::HotKeyId id);

    SwayIpc commands_;
    SwayIpc events_;
    Handler handler_;
    Ref next_ = 0;
    struct Binding {
        std::string combo;
        core::HotKeyId id;
    };
    std::map<Ref, Binding> bindings_;
};

} // namespace vantrel::sway
