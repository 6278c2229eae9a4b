#pragma once

#include "core/shortcuts/KeyGrabSystem.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <string>

namespace vantrel::app {

// Global shortcuts on KDE Plasma's Wayland session, where no client may grab keys: each shortcut
// is an action of the KGlobalAccel component `layout_vantrel` (over D-Bus), and KGlobalAccel
// reports its presses. A combination KGlobalAccel does not give us (another action has it) is a
// refused shortcut.
//
// KGlobalAccel matches the keys as the keyboard layout produces them: Shift with a digit or a
// punctuation key arrives as the shifted character (Shift+Super+1 is Super+! on a US layout), so
// such a combination is registered as the character the current layout puts on Shift of that key.
class KGlobalAccelKeyGrabs : public QObject, public core::KeyGrabSystem {
    Q_OBJECT

public:
    static constexpr const char* component = "layout_vantrel";

    explicit KGlobalAccelKeyGrabs(QObject* parent = nullptr);
    ~KGlobalAccelKeyGrabs() override;

    bool installHandler(Handler handler) override;
    std::optional<Ref> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, core::HotKeyId id) override;
    void unregisterHotKey(Ref ref) override;

    // The Qt key combination (key | modifiers) for a key-table code and KeyCombo modifier bits,
    // as KGlobalAccel will see it pressed; 0 when the key has none.
    static int qtKeyFor(std::uint32_t keyCode, std::uint32_t modifiers);

    // The action's name for a registration.
    static QString actionName(core::HotKeyId id);

private slots:
    void pressed(const QString& componentUnique, const QString& actionUnique, qlonglong timestamp);

private:
    Handler handler_;
    bool connected_ = false;
    Ref next_ = 0;
    std::map<Ref, std::pair<QString, core::HotKeyId>> registered_;
};

} // namespace vantrel::app
