/*
 * Follows KWin's outputs over the kde_output_device_v2 and kde_output_order_v1 Wayland protocols
 * and turns them into display descriptions. Connecting binds every output device and the first
 * order global, and the callbacks in OutputListeners fill one Device record per output. Mode sizes
 * live in one map owned by the list and keyed by the mode proxy, which devices point into through
 * currentMode. Each `done`, order batch and removed output calls changed(), which forwards a
 * reconfigured event to the handler set by start. currentDisplays first syncs with the compositor,
 * then builds logical frames from the announced, enabled outputs whose mode size is known.
 */
#include "platform/wayland/kwin/KdeOutputDevices.h"

#include "core/text/Base64.h"
#include "platform/common/Monitors.h"

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-order-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vantrel::kwin {

// The protocol's callbacks; each hands its values to the device (or the list) it belongs to.
struct OutputListeners {
    using Device = KdeOutputDevices::Device;

    // Device callbacks get the Device registered in onGlobal as their data, while mode and order
    // callbacks get the owning list.
    static Device& of(void* data) { return *static_cast<Device*>(data); }

    static void geometry(void* data, kde_output_device_v2*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                         const char*, const char*, int32_t transform)
    {
        of(data).x = x;
        of(data).y = y;
        of(data).transform = transform;
    }
    static void currentMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode)
    {
        of(data).currentMode = mode;
    }
    static void mode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode)
    {
        // The mode is stored at once with size 0, so disconnect destroys it even if no size ever
        // arrives; currentDisplays skips it until modeSize fills it in.
        of(data).owner->modes_[mode] = {};
        kde_output_device_mode_v2_add_listener(mode, &modeListener, of(data).owner);
    }
    static void done(void* data, kde_output_device_v2*)
    {
        Device& device = of(data);
        // Until this first `done`, the device's fields may be half filled, and currentDisplays
        // leaves it out.
        device.announced = true;
        device.owner->changed();
    }
    static void scale(void* data, kde_output_device_v2*, wl_fixed_t factor)
    {
        const double value = wl_fixed_to_double(factor);
        // A zero or negative factor becomes 1, so the divisions in currentDisplays never divide by
        // zero or flip the size's sign.
        of(data).scale = value > 0 ? value : 1;
    }
    static void edid(void* data, kde_output_device_v2*, const char* raw) { of(data).edidBase64 = raw ? raw : ""; }
    static void enabled(void* data, kde_output_device_v2*, int32_t enabled) { of(data).enabled = enabled != 0; }
    static void ignoreText(void*, kde_output_device_v2*, const char*) {}
    static void ignoreNumber(void*, kde_output_device_v2*, uint32_t) {}
    static void name(void* data, kde_output_device_v2*, const char* name) { of(data).name = name ? name : ""; }

    static void modeSize(void* data, kde_output_device_mode_v2* mode, int32_t width, int32_t height)
    {
        static_cast<KdeOutputDevices*>(data)->modes_[mode] = {width, height};
    }
    static void modeRefresh(void*, kde_output_device_mode_v2*, int32_t) {}
    static void modePreferred(void*, kde_output_device_mode_v2*) {}
    static void modeRemoved(void* data, kde_output_device_mode_v2* mode)
    {
        auto* self = static_cast<KdeOutputDevices*>(data);
        // Any device still pointing at the removed mode loses it, so a freed proxy is never looked
        // up as a key afterwards.
        self->modes_.erase(mode);
        for (const auto& device : self->devices_) {
            if (device->currentMode == mode)
                device->currentMode = nullptr;
        }
        kde_output_device_mode_v2_destroy(mode);
    }

    static void orderOutput(void* data, kde_output_order_v1*, const char* name)
    {
        static_cast<KdeOutputDevices*>(data)->pendingOrder_.push_back(name ? name : "");
    }
    static void orderDone(void* data, kde_output_order_v1*)
    {
        auto* self = static_cast<KdeOutputDevices*>(data);
        // Names pile up in pendingOrder_ until `done`; the exchange publishes the whole batch and
        // leaves an empty list for the next one.
        self->outputOrder_ = std::exchange(self->pendingOrder_, {});
        self->changed();
    }

    // Aggregate initialisation fills the listener's slots in declaration order, so these entries
    // must follow the protocol's event order; the ignore functions hold the slots of unused
    // events.
    static constexpr kde_output_device_v2_listener deviceListener{
        geometry, currentMode, mode, done, scale, edid, enabled, ignoreText, ignoreText, ignoreText,
        ignoreNumber, ignoreNumber, ignoreNumber, ignoreNumber, name};
    static constexpr kde_output_device_mode_v2_listener modeListener{modeSize, modeRefresh, modePreferred, modeRemoved};
    static constexpr kde_output_order_v1_listener orderListener{orderOutput, orderDone};
    static constexpr wl_registry_listener registryListener{KdeOutputDevices::onGlobal, KdeOutputDevices::onGlobalRemove};
};

KdeOutputDevices::KdeOutputDevices()
{
    connect();
}

KdeOutputDevices::~KdeOutputDevices()
{
    disconnect();
}

void KdeOutputDevices::connect()
{
    // A null name makes libwayland use $WAYLAND_DISPLAY.
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &OutputListeners::registryListener, this);
    // The globals, then every device's first state.
    wl_display_roundtrip(display_);
    // Devices bound during the first roundtrip send their state only afterwards; without this
    // second one, devices_ would hold proxies with no name, mode or `done`.
    wl_display_roundtrip(display_);
}

void KdeOutputDevices::disconnect()
{
    if (!display_)
        return;
    // Modes are released before the devices that announced them.
    for (const auto& [mode, size] : modes_)
        kde_output_device_mode_v2_destroy(mode);
    modes_.clear();
    for (const auto& device : devices_)
        kde_output_device_v2_destroy(device->proxy);
    devices_.clear();
    if (order_)
        kde_output_order_v1_destroy(order_);
    order_ = nullptr;
    pendingOrder_.clear();
    outputOrder_.clear();
    wl_registry_destroy(registry_);
    registry_ = nullptr;
    wl_display_disconnect(display_);
    display_ = nullptr;
}

bool KdeOutputDevices::reconnect()
{
    disconnect();
    connect();
    // isOpen also needs at least one device, so a compositor without output devices counts as a
    // failure here.
    if (!isOpen())
        return false;
    // The new compositor's outputs may not be the ones the old one had.
    changed();
    return true;
}

void KdeOutputDevices::onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                                std::uint32_t version)
{
    auto* self = static_cast<KdeOutputDevices*>(data);
    if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0) {
        auto device = std::make_unique<Device>();
        device->owner = self;
        device->globalName = name;
        device->proxy = static_cast<kde_output_device_v2*>(
            wl_registry_bind(registry, name, &kde_output_device_v2_interface, std::min<std::uint32_t>(version, 2)));
        kde_output_device_v2_add_listener(device->proxy, &OutputListeners::deviceListener, device.get());
        self->devices_.push_back(std::move(device));
    } else if (std::strcmp(interface, kde_output_order_v1_interface.name) == 0 && !self->order_) {
        self->order_ = static_cast<kde_output_order_v1*>(wl_registry_bind(registry, name, &kde_output_order_v1_interface, 1));
        kde_output_order_v1_add_listener(self->order_, &OutputListeners::orderListener, self);
    }
}

void KdeOutputDevices::onGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto* self = static_cast<KdeOutputDevices*>(data);
    // Globals are matched by the registry name kept at bind time; a removal of any other global
    // leaves the list unchanged.
    const auto it = std::find_if(self->devices_.begin(), self->devices_.end(),
                                 [name](const auto& device) { return device->globalName == name; });
    if (it == self->devices_.end())
        return;
    kde_output_device_v2_destroy((*it)->proxy);
    self->devices_.erase(it);
    self->changed();
}

void KdeOutputDevices::changed()
{
    if (onEvent_)
        onEvent_(core::DisplayEvent::reconfigured);
}

bool KdeOutputDevices::isOpen() const
{
    // A nonzero protocol or connection error, as after KWin ends, counts as closed.
    return display_ != nullptr && !devices_.empty() && wl_display_get_error(display_) == 0;
}

int KdeOutputDevices::fd() const
{
    return display_ ? wl_display_get_fd(display_) : -1;
}

void KdeOutputDevices::dispatch()
{
    if (!display_)
        return;
    // When events already sit in the queue, prepare_read fails and reading is skipped; the queued
    // events are still dispatched below.
    if (wl_display_prepare_read(display_) == 0) {
        wl_display_read_events(display_);
    }
    wl_display_dispatch_pending(display_);
    // Sends the requests callbacks made, such as proxy destroys.
    wl_display_flush(display_);
}

std::vector<core::DisplayInfo> KdeOutputDevices::currentDisplays()
{
    if (!display_)
        return {};
    // What changed since the last look.
    wl_display_roundtrip(display_);
    std::vector<platform::MonitorDescription> monitors;
    for (const auto& device : devices_) {
        if (!device->announced || !device->enabled)
            continue;
        // A device whose mode was removed has a null currentMode, which is not in the map.
        const auto mode = modes_.find(device->currentMode);
        if (mode == modes_.end() || mode->second.width <= 0)
            continue;
        // Logical size is the mode divided by the scale, rounded: 3840×2160 at scale 1.5 gives
        // 2560×1440, and with transform 1 (odd) the swap below makes it 1440×2560.
        double width = std::round(mode->second.width / device->scale);
        double height = std::round(mode->second.height / device->scale);
        // Turned a quarter (wl_output's transforms 90, 270 and their flipped forms).
        if (device->transform % 2 == 1)
            std::swap(width, height);
        std::string edid;
        // Invalid Base64 leaves the EDID empty; decoded bytes are copied as raw bytes into the
        // string.
        if (const auto bytes = core::text::decodeBase64(device->edidBase64))
            edid.assign(bytes->begin(), bytes->end());
        // With no order announced, no device is marked primary.
        const bool primary = !outputOrder_.empty() && outputOrder_.front() == device->name;
        // The device name fills both of the first two fields.
        monitors.push_back({device->name, device->name, std::move(edid),
                            {static_cast<double>(device->x), static_cast<double>(device->y), width, height}, primary});
    }
    return platform::displaysOf(monitors);
}

void KdeOutputDevices::start(EventHandler onEvent)
{
    // Events that happen before start, or after stop, reach no handler.
    onEvent_ = std::move(onEvent);
}

void KdeOutputDevices::stop()
{
    onEvent_ = nullptr;
}

} // namespace vantrel::kwin
