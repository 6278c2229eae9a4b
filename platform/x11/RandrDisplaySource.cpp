/*
 * Lists the displays from the RandR monitors of the root window and reports when they may have
 * changed. The constructor probes the extension once, keeping its first event code and whether
 * monitors exist (RandR 1.5 or later). currentDisplays falls back to the whole screen without
 * monitors; otherwise it sends every monitor's name, output and EDID requests before collecting
 * any, then hands the descriptions to displaysOf. start selects the events and registers a
 * listener whose handle turns matching ones into a reconfigured notice, and stop removes that
 * listener.
 */
#include "platform/x11/RandrDisplaySource.h"

#include <xcb/randr.h>

namespace vantrel::x11 {
namespace {

constexpr std::uint32_t randrEvents = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
    | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;

// A zero or negative length gives an empty string without reading `data`.
std::string bytes(const void* data, int length)
{
    return length > 0 ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(length)) : std::string();
}

} // namespace

RandrDisplaySource::RandrDisplaySource(Connection& connection)
    : connection_(connection)
{
    // With a closed connection or no RandR, firstEvent_ stays 0, so no RandR events are selected
    // or matched later, and currentDisplays reports the whole screen.
    if (!connection.isOpen())
        return;
    xcb_connection_t* c = connection.raw();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (!extension || !extension->present)
        return;
    firstEvent_ = extension->first_event;
    const auto version = connection.collect<xcb_randr_query_version_reply_t>(
        xcb_randr_query_version(c, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION));
    // A failed version query counts as no monitors; 1.4 fails this test, and 2.0 passes on the
    // major version.
    hasMonitors_ = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
}

RandrDisplaySource::~RandrDisplaySource()
{
    // The listener captures this, so it must be removed before the object goes.
    stop();
}

std::vector<core::DisplayInfo> RandrDisplaySource::currentDisplays()
{
    if (!connection_.isOpen())
        return {};
    xcb_connection_t* c = connection_.raw();
    const xcb_screen_t* screen = connection_.screen();
    if (!hasMonitors_) {
        // Without RandR 1.5 the whole screen is the one display.
        return {{"display-screen", {0, 0, static_cast<double>(screen->width_in_pixels),
                                    static_cast<double>(screen->height_in_pixels)},
                 true, ""}};
    }

    // The 1 asks for active monitors only; if this reply fails the result is empty, not the
    // whole-screen fallback.
    const auto reply = connection_.collect<xcb_randr_get_monitors_reply_t>(
        xcb_randr_get_monitors(c, connection_.root(), 1 /* active only */));
    if (!reply)
        return {};

    // Send every name, output and EDID request, then collect.
    struct Cookies {
        xcb_get_atom_name_cookie_t name;
        std::optional<xcb_randr_get_output_info_cookie_t> output;
        std::optional<xcb_randr_get_output_property_cookie_t> edid;
    };
    std::vector<MonitorDescription> monitors;
    std::vector<Cookies> cookies;
    // cookies[i] belongs to monitors[i]: both grow together here and are read by the same index
    // below.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        MonitorDescription m;
        m.frame = {static_cast<double>(info->x), static_cast<double>(info->y), static_cast<double>(info->width),
                   static_cast<double>(info->height)};
        m.primary = info->primary;
        Cookies k{xcb_get_atom_name(c, info->name), std::nullopt, std::nullopt};
        // Only the first output is asked about; a monitor without outputs ends with no connector
        // and no EDID.
        if (xcb_randr_monitor_info_outputs_length(info) > 0) {
            const xcb_randr_output_t output = xcb_randr_monitor_info_outputs(info)[0];
            k.output = xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME);
            // The length 256 counts 32-bit units, so up to 1024 bytes of EDID come back.
            if (connection_.atom(Atom::edid) != XCB_ATOM_NONE)
                k.edid = xcb_randr_get_output_property(c, output, connection_.atom(Atom::edid), XCB_ATOM_ANY, 0,
                                                       256, 0, 0);
        }
        monitors.push_back(std::move(m));
        cookies.push_back(k);
    }
    // A failed reply only leaves its field empty; the monitor still becomes a display.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (const auto name = connection_.collect<xcb_get_atom_name_reply_t>(cookies[i].name))
            monitors[i].monitorName = bytes(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        if (cookies[i].output) {
            if (const auto output = connection_.collect<xcb_randr_get_output_info_reply_t>(*cookies[i].output))
                monitors[i].connector = bytes(xcb_randr_get_output_info_name(output.get()),
                                              xcb_randr_get_output_info_name_length(output.get()));
        }
        if (cookies[i].edid) {
            const auto edid = connection_.collect<xcb_randr_get_output_property_reply_t>(*cookies[i].edid);
            // Only 8-bit data is taken as EDID bytes.
            if (edid && edid->format == 8)
                monitors[i].edid = bytes(xcb_randr_get_output_property_data(edid.get()),
                                         xcb_randr_get_output_property_data_length(edid.get()));
        }
    }

    return displaysOf(monitors);
}

void RandrDisplaySource::start(EventHandler handler)
{
    onEvent_ = std::move(handler);
    // A later start only swaps the handler; the selections and the listener are made once.
    if (listener_ || !connection_.isOpen())
        return;
    xcb_connection_t* c = connection_.raw();
    if (firstEvent_ != 0)
        xcb_randr_select_input(c, connection_.root(), randrEvents);
    // Keeps whatever else this client selected on the root (none today) and adds structure
    // changes: a monitor added or deleted without touching CRTCs shows only as a ConfigureNotify.
    const auto attributes = connection_.collect<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(c, connection_.root()));
    // Setting the event mask replaces this client's whole mask on the root, so the current mask is
    // kept and structure changes are added; a failed read selects structure changes alone.
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
    connection_.flush();
    listener_ = connection_.addListener([this](const xcb_generic_event_t& event) { handle(event); });
}

void RandrDisplaySource::stop()
{
    if (!listener_)
        return;
    connection_.removeListener(*listener_);
    listener_.reset();
    if (connection_.isOpen()) {
        if (firstEvent_ != 0)
            xcb_randr_select_input(connection_.raw(), connection_.root(), 0);
        connection_.flush();
    }
}

void RandrDisplaySource::handle(const xcb_generic_event_t& event)
{
    // Clearing the top bit lets events delivered by SendEvent match as well.
    const std::uint8_t type = event.response_type & 0x7F;
    bool relevant = false;
    if (type == XCB_CONFIGURE_NOTIFY)
        relevant = reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == connection_.root();
    else if (firstEvent_ != 0)
        relevant = type == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == firstEvent_ + XCB_RANDR_NOTIFY;
    // Each matching event calls the handler, so a change that sends several events is reported
    // several times.
    if (relevant && onEvent_)
        onEvent_(core::DisplayEvent::reconfigured);
}

} // namespace vantrel::x11
