#pragma once

#include "core/displays/DisplaySource.h"
#include "platform/common/Monitors.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace vantrel::gnome {

// GNOME's monitors from Mutter's org.gnome.Mutter.DisplayConfig (GetCurrentState), and their
// changes from its MonitorsChanged signal. Mutter gives no EDID bytes: they are read from
// /sys/class/drm/card*-CONNECTOR/edid where readable, so identifiers are the X11 ones for the same
// monitor; else the identifier comes from Mutter's vendor, product and serial. Frames are in
// Mutter's layout coordinates (logical: the mode's size divided by the scale, turned with the
// monitor).
//
// The owner watches `fd()` and calls `dispatch()` when it is readable.
class MutterDisplays : public core::DisplaySource {
public:
    // `drmFolder`: where the kernel lists the connectors (tests give their own).
    explicit MutterDisplays(std::filesystem::path drmFolder = "/sys/class/drm");
    ~MutterDisplays() override;
    MutterDisplays(const MutterDisplays&) = delete;
    MutterDisplays& operator=(const MutterDisplays&) = delete;

    bool isOpen() const { return connection_ != nullptr; }
    int fd() const;
    void dispatch();

    std::vector<core::DisplayInfo> currentDisplays() override;
    void start(EventHandler onEvent) override;
    void stop() override;

    // The monitors Mutter describes now; nothing when it does not answer.
    std::optional<std::vector<platform::MonitorDescription>> monitors();

private:
    bool handleMessage(DBusMessage* message);
    std::string edidOf(const std::string& connector) const;

    std::filesystem::path drmFolder_;
    DBusConnection* connection_ = nullptr;
    EventHandler onEvent_;
};

} // namespace vantrel::gnome
