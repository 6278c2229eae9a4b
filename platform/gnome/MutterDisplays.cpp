/*
 * Reads the monitor layout from Mutter's DisplayConfig service over a private session-bus
 * connection and reports its changes. monitors() calls GetCurrentState and first collects each
 * physical monitor's current mode by connector. It then collects each logical monitor's position,
 * scale, transform and connectors. One description is built per logical monitor from its first
 * connector, with the EDID read from the kernel's DRM folder. MonitorsChanged signals reach
 * onEvent_ through the filter, but only while dispatch is called when fd becomes readable and
 * start has set a handler.
 */
#include "platform/gnome/MutterDisplays.h"

#include "platform/common/DBusHandles.h"

#include <dbus/dbus.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace vantrel::gnome {
namespace {

namespace fs = std::filesystem;

constexpr const char* displayConfigService = "org.gnome.Mutter.DisplayConfig";
constexpr const char* displayConfigPath = "/org/gnome/Mutter/DisplayConfig";
// Limit for the blocking GetCurrentState call.
constexpr int callTimeoutMs = 3000;
// Mutter's layout modes: logical (frames are the mode divided by the scale) or physical.
constexpr std::uint32_t logicalLayout = 1;

using platform::dbus::Message;

// A monitor's identity in Mutter's answers: connector, vendor, product, serial.
struct MonitorKey {
    std::string connector, vendor, product, serial;
};

struct Mode {
    int width = 0;
    int height = 0;
    bool current = false;
};

struct Logical {
    int x = 0;
    int y = 0;
    double scale = 1;
    std::uint32_t transform = 0;
    bool primary = false;
    std::vector<std::string> connectors;
};

std::string stringAt(DBusMessageIter* iter)
{
    // Does not advance the iterator: callers move on themselves.
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRING)
        return {};
    const char* value = nullptr;
    dbus_message_iter_get_basic(iter, &value);
    return value ? value : "";
}

// Reads a (ssss) and moves past it.
MonitorKey monitorKeyAt(DBusMessageIter* iter)
{
    MonitorKey key;
    // A field that is not a struct gives an all-empty key. The caller still steps past it.
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT)
        return key;
    DBusMessageIter fields;
    dbus_message_iter_recurse(iter, &fields);
    // The four strings are read in order. A missing or non-string field stays empty.
    std::string* targets[] = {&key.connector, &key.vendor, &key.product, &key.serial};
    for (std::string* target : targets) {
        *target = stringAt(&fields);
        dbus_message_iter_next(&fields);
    }
    return key;
}

// The entry `key` of an a{sv} when it holds a value of D-Bus `type`; `fallback` otherwise.
template <typename T>
T entryIn(DBusMessageIter* dictionary, std::string_view key, int type, T fallback)
{
    // Reads the dictionary without advancing the iterator. The first entry with a matching key
    // decides: a wrong value type gives the fallback rather than a search for a later entry.
    if (dbus_message_iter_get_arg_type(dictionary) != DBUS_TYPE_ARRAY)
        return fallback;
    DBusMessageIter entries;
    dbus_message_iter_recurse(dictionary, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (stringAt(&entry) != key)
            continue;
        dbus_message_iter_next(&entry);
        DBusMessageIter variant;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != type)
            return fallback;
        T value = fallback;
        dbus_message_iter_get_basic(&variant, &value);
        return value;
    }
    return fallback;
}

template <typename T>
T basicAt(DBusMessageIter* iter, int type)
{
    // The iterator always advances, even on a type mismatch. A wrong field reads as zero, and the
    // fields after it stay aligned.
    T value{};
    if (dbus_message_iter_get_arg_type(iter) == type)
        dbus_message_iter_get_basic(iter, &value);
    dbus_message_iter_next(iter);
    return value;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened or read leaves in failed, so the result is empty.
    return in ? bytes.str() : std::string();
}

} // namespace

MutterDisplays::MutterDisplays(fs::path drmFolder)
    : drmFolder_(std::move(drmFolder))
{
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    // The error's text is not used. Without a connection every other method returns early or gives
    // nothing.
    dbus_error_free(&error);
    if (!connection_)
        return;
    dbus_connection_set_exit_on_disconnect(connection_, false);
    dbus_bus_add_match(connection_,
                       "type='signal',interface='org.gnome.Mutter.DisplayConfig',member='MonitorsChanged',"
                       "path='/org/gnome/Mutter/DisplayConfig'",
                       nullptr);
    dbus_connection_add_filter(
        connection_,
        [](DBusConnection*, DBusMessage* message, void* self) {
            return static_cast<MutterDisplays*>(self)->handleMessage(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                                              : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        },
        this, nullptr);
}

MutterDisplays::~MutterDisplays()
{
    if (connection_) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
}

int MutterDisplays::fd() const
{
    int fd = -1;
    // Gives -1 without a connection or when libdbus reports no socket.
    if (!connection_ || !dbus_connection_get_unix_fd(connection_, &fd))
        return -1;
    return fd;
}

void MutterDisplays::dispatch()
{
    if (!connection_)
        return;
    // Reads what is waiting without blocking, because the timeout is 0. It then dispatches until
    // nothing remains, so the filter runs for each message.
    dbus_connection_read_write(connection_, 0);
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

bool MutterDisplays::handleMessage(DBusMessage* message)
{
    // Anything else is left for other handlers on the connection.
    if (!dbus_message_is_signal(message, displayConfigService, "MonitorsChanged"))
        return false;
    // Before start or after stop the signal is consumed and dropped.
    if (onEvent_)
        onEvent_(core::DisplayEvent::reconfigured);
    return true;
}

void MutterDisplays::start(EventHandler onEvent)
{
    onEvent_ = std::move(onEvent);
}

void MutterDisplays::stop()
{
    onEvent_ = nullptr;
}

std::string MutterDisplays::edidOf(const std::string& connector) const
{
    // The kernel names a connector "card0-HDMI-A-1" where Mutter says "HDMI-1": both forms are
    // tried, the exact one first.
    std::error_code error;
    // A missing folder ends the loop at once through error, giving an empty EDID.
    for (const auto& entry : fs::directory_iterator(drmFolder_, error)) {
        const std::string name = entry.path().filename().string();
        const auto dash = name.find('-');
        // Only entries named card<n>-<connector> count: "card0-HDMI-A-1" gives "HDMI-A-1", while a
        // bare "card0" is skipped.
        if (name.rfind("card", 0) != 0 || dash == std::string::npos)
            continue;
        std::string kernelConnector = name.substr(dash + 1);
        if (kernelConnector != connector) {
            // "HDMI-A-1" → "HDMI-1", as Mutter shortens it.
            const auto a = kernelConnector.find("-A-");
            // The two characters starting at a are cut: for "HDMI-A-1", a is 4, and "HDMI"
            // followed by "-1" gives "HDMI-1".
            if (a == std::string::npos || kernelConnector.substr(0, a) + kernelConnector.substr(a + 2) != connector)
                continue;
        }
        std::string bytes = readBytes(entry.path() / "edid");
        // A connector whose edid file is empty lets the search go on to later entries.
        if (!bytes.empty())
            return bytes;
    }
    return {};
}

std::optional<std::vector<platform::MonitorDescription>> MutterDisplays::monitors()
{
    if (!connection_)
        return std::nullopt;
    Message call(dbus_message_new_method_call(displayConfigService, displayConfigPath, displayConfigService,
                                              "GetCurrentState"));
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(), callTimeoutMs, &error));
    dbus_error_free(&error);
    // The whole reply must match this signature, so the walk below can assume every array and
    // struct is where it expects.
    if (!reply || !dbus_message_has_signature(reply.get(), "ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"))
        return std::nullopt;

    DBusMessageIter top;
    dbus_message_iter_init(reply.get(), &top);
    dbus_message_iter_next(&top); // serial

    // Physical monitors: their current mode.
    std::map<std::string, std::pair<MonitorKey, Mode>> physical;
    DBusMessageIter monitors;
    dbus_message_iter_recurse(&top, &monitors);
    for (; dbus_message_iter_get_arg_type(&monitors) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&monitors)) {
        DBusMessageIter monitor;
        dbus_message_iter_recurse(&monitors, &monitor);
        const MonitorKey key = monitorKeyAt(&monitor);
        dbus_message_iter_next(&monitor);
        // A monitor with no current mode keeps current false and is skipped below.
        Mode current;
        DBusMessageIter modes;
        dbus_message_iter_recurse(&monitor, &modes);
        for (; dbus_message_iter_get_arg_type(&modes) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&modes)) {
            DBusMessageIter mode;
            dbus_message_iter_recurse(&modes, &mode);
            dbus_message_iter_next(&mode); // id
            const int width = basicAt<dbus_int32_t>(&mode, DBUS_TYPE_INT32);
            const int height = basicAt<dbus_int32_t>(&mode, DBUS_TYPE_INT32);
            dbus_message_iter_next(&mode); // refresh rate
            dbus_message_iter_next(&mode); // preferred scale
            dbus_message_iter_next(&mode); // supported scales
            // The mode's property dictionary. If several modes claim to be current, the last one
            // wins.
            if (entryIn<dbus_bool_t>(&mode, "is-current", DBUS_TYPE_BOOLEAN, false))
                current = {width, height, true};
        }
        physical[key.connector] = {key, current};
    }
    // Moves on to the logical monitors.
    dbus_message_iter_next(&top);

    std::vector<Logical> logicals;
    DBusMessageIter logicalIter;
    dbus_message_iter_recurse(&top, &logicalIter);
    for (; dbus_message_iter_get_arg_type(&logicalIter) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&logicalIter)) {
        DBusMessageIter fields;
        dbus_message_iter_recurse(&logicalIter, &fields);
        Logical logical;
        logical.x = basicAt<dbus_int32_t>(&fields, DBUS_TYPE_INT32);
        logical.y = basicAt<dbus_int32_t>(&fields, DBUS_TYPE_INT32);
        logical.scale = basicAt<double>(&fields, DBUS_TYPE_DOUBLE);
        logical.transform = basicAt<dbus_uint32_t>(&fields, DBUS_TYPE_UINT32);
        logical.primary = basicAt<dbus_bool_t>(&fields, DBUS_TYPE_BOOLEAN);
        DBusMessageIter keys;
        // After the boolean field the iterator rests on the logical monitor's array of monitor
        // keys.
        dbus_message_iter_recurse(&fields, &keys);
        for (; dbus_message_iter_get_arg_type(&keys) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&keys))
            logical.connectors.push_back(monitorKeyAt(&keys).connector);
        logicals.push_back(std::move(logical));
    }
    dbus_message_iter_next(&top);
    // Without a layout-mode entry the layout counts as logical. Any other value means physical,
    // where mode sizes are used undivided.
    const bool logicalLayoutMode = entryIn<dbus_uint32_t>(&top, "layout-mode", DBUS_TYPE_UINT32, logicalLayout) == logicalLayout;

    // One display per logical monitor (mirrored monitors are one), described by its first monitor.
    std::vector<platform::MonitorDescription> result;
    for (const Logical& logical : logicals) {
        if (logical.connectors.empty())
            continue;
        const auto it = physical.find(logical.connectors.front());
        // A logical monitor whose first monitor is unknown, or has no current mode, gets no
        // description.
        if (it == physical.end() || !it->second.second.current)
            continue;
        const auto& [key, mode] = it->second;
        double width = mode.width;
        double height = mode.height;
        // For example, a 2560×1440 mode at scale 2 in logical layout gives 1280×720. In physical
        // layout it stays 2560×1440.
        if (logicalLayoutMode && logical.scale > 0) {
            width /= logical.scale;
            height /= logical.scale;
        }
        // An odd transform swaps the sides: 1280×720 with transform 1 becomes 720×1280.
        if (logical.transform % 2 == 1) // 90° and 270°, flipped or not
            std::swap(width, height);
        platform::MonitorDescription description;
        description.connector = key.connector;
        description.edid = edidOf(key.connector);
        // Without an EDID the monitor is known by what Mutter read from it ("display-" and that);
        // its name is the connector's.
        description.monitorName = description.edid.empty()
            ? key.vendor + " " + key.product + " " + key.serial
            : key.connector;
        // The origin is the logical monitor's position in Mutter's layout. The size is the derived
        // width and height.
        description.frame = {static_cast<double>(logical.x), static_cast<double>(logical.y), width, height};
        description.primary = logical.primary;
        result.push_back(std::move(description));
    }
    return result;
}

std::vector<core::DisplayInfo> MutterDisplays::currentDisplays()
{
    auto described = monitors();
    if (!described)
        return {};
    // When Mutter cannot be asked, the result is an empty list rather than nothing.
    return platform::displaysOf(*described);
}

} // namespace vantrel::gnome
