#pragma once

#include "core/displays/DisplaySource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct kde_output_device_v2;
struct kde_output_device_mode_v2;
struct kde_output_order_v1;

namespace vantrel::kwin {

// KWin's outputs through the kde_output_device_v2 Wayland protocol (any client may bind it):
// name, EDID, position, mode, scale and whether the output is enabled; kde_output_order_v1 tells
// the main one (the first). Identifiers come from the EDID exactly as on X11 (platform's
// displaysOf), so a layout saved on X11 matches the same monitors here. Frames are in KWin's
// logical coordinates (the mode's size divided by the scale, turned with the output).
//
// Changes: every `done` of an output, and outputs that come or go, are one raw event each; the
// owner watches `fd()` and calls `dispatch()` when it is readable.
class KdeOutputDevices : public core::DisplaySource {
public:
    // Connects to $WAYLAND_DISPLAY and reads the outputs; `isOpen()` false when that fails, the
    // compositor has no output devices or the connection was lost (KWin ended).
    KdeOutputDevices();
    ~KdeOutputDevices() override;
    KdeOutputDevices(const KdeOutputDevices&) = delete;
    KdeOutputDevices& operator=(const KdeOutputDevices&) = delete;

    bool isOpen() const;
    // After KWin restarted (the connection lost): connects to the new one and reads its outputs,
    // reported as a change. False, and not open, while no KWin answers. `fd()` is a new one.
    bool reconnect();
    int fd() const;
    // Reads and handles what the compositor sent, without waiting.
    void dispatch();

    std::vector<core::DisplayInfo> currentDisplays() override;
    void start(EventHandler onEvent) override;
    void stop() override;

    struct Mode {
        int width = 0;
        int height = 0;
    };
    struct Device {
        KdeOutputDevices* owner = nullptr;
        std::uint32_t globalName = 0;
        kde_output_device_v2* proxy = nullptr;
        std::string name;
        std::string edidBase64;
        int x = 0;
        int y = 0;
        int transform = 0;
        double scale = 1;
        bool enabled = true;
        kde_output_device_mode_v2* currentMode = nullptr;
        bool announced = false; // its first `done` came
    };

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void connect();
    void disconnect();
    void changed();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    kde_output_order_v1* order_ = nullptr;
    std::vector<std::string> pendingOrder_;
    std::vector<std::string> outputOrder_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::map<kde_output_device_mode_v2*, Mode> modes_;
    EventHandler onEvent_;

    friend struct OutputListeners;
};

} // namespace vantrel::kwin
