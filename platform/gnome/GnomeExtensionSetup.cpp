/*
 * Installs and turns on the GNOME Shell extension through the session bus and GSettings. enable
 * first calls GetExtensionInfo. When the extension is unknown, it copies it into the user's data
 * directory, writes its programs file and adds it to the enabled list, which takes effect at the
 * next login. When it is known, it calls EnableExtension and reads the state again. Each public
 * call opens its own private session-bus connection.
 */
#include "platform/gnome/GnomeExtensionSetup.h"

#include "platform/common/DBusHandles.h"
#include "platform/gnome/GnomeShellChannel.h"

#include <dbus/dbus.h>
#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

namespace vantrel::gnome {
namespace {

namespace fs = std::filesystem;

constexpr const char* shellPath = "/org/gnome/Shell";
constexpr const char* extensionsInterface = "org.gnome.Shell.Extensions";
constexpr int callTimeoutMs = 5000;
// The state GetExtensionInfo reports for an enabled extension.
constexpr int enabledState = 1;

using platform::dbus::Connection;
using platform::dbus::Message;

Connection sessionBus()
{
    DBusError error;
    dbus_error_init(&error);
    Connection bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    dbus_error_free(&error);
    if (bus)
        dbus_connection_set_exit_on_disconnect(bus.get(), false);
    return bus;
}

// A call of GNOME Shell's Extensions interface with our extension's uuid.
Message callExtensions(DBusConnection* bus, const char* method, std::string* problem = nullptr)
{
    // The uuid is the method's only argument; the call blocks for up to callTimeoutMs (5 s).
    Message call(dbus_message_new_method_call(GnomeShellChannel::shellService, shellPath, extensionsInterface, method));
    const char* uuid = GnomeShellChannel::extensionUuid;
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &uuid, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(bus, call.get(), callTimeoutMs, &error));
    // problem is filled only on failure and only when asked for; without a D-Bus error message it
    // reads "no answer".
    if (!reply && problem)
        *problem = error.message ? error.message : "no answer";
    dbus_error_free(&error);
    return reply;
}

// The "state" of GetExtensionInfo's a{sv}; 0 without one (GNOME Shell does not know it).
int stateIn(DBusMessage* reply)
{
    DBusMessageIter top;
    // Expects the first argument to be an array of dict entries; anything else gives 0.
    if (!reply || !dbus_message_iter_init(reply, &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY)
        return 0;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&top, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (!key || std::string_view(key) != "state")
            continue;
        dbus_message_iter_next(&entry);
        DBusMessageIter variant;
        dbus_message_iter_recurse(&entry, &variant);
        // The state must arrive as a double in the variant; any other type gives 0, and the double
        // is truncated to int.
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_DOUBLE)
            return 0;
        double state = 0;
        dbus_message_iter_get_basic(&variant, &state);
        return static_cast<int>(state);
    }
    return 0;
}

// Adds our extension to GNOME Shell's list of enabled extensions (what GNOME Shell reads at
// login); false when GNOME Shell's settings are not installed.
bool addToEnabledList()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // Looking the schema up first keeps g_settings_new from aborting when the schema is not
    // installed.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.shell", TRUE) : nullptr;
    if (!schema)
        return false;
    const bool hasKey = g_settings_schema_has_key(schema, "enabled-extensions");
    g_settings_schema_unref(schema);
    if (!hasKey)
        return false;
    GSettings* settings = g_settings_new("org.gnome.shell");
    gchar** enabled = g_settings_get_strv(settings, "enabled-extensions");
    bool present = false;
    guint count = 0;
    for (; enabled[count]; ++count)
        present = present || std::string_view(enabled[count]) == GnomeShellChannel::extensionUuid;
    bool written = true;
    if (!present) {
        // Keeps the existing entries in their order, appends ours and ends with the null
        // terminator g_settings_set_strv expects.
        std::vector<const gchar*> list(enabled, enabled + count);
        list.push_back(GnomeShellChannel::extensionUuid);
        list.push_back(nullptr);
        written = g_settings_set_strv(settings, "enabled-extensions", list.data());
        // Flushes the change to the settings backend before returning.
        g_settings_sync();
    }
    // Freed only after the list of pointers into these strings has been written.
    g_strfreev(enabled);
    g_object_unref(settings);
    return written;
}

fs::path defaultUserData()
{
    // XDG_DATA_HOME counts only as an absolute path; otherwise $HOME/.local/share is used, or a
    // relative .local/share when HOME is unset.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".local/share";
}

} // namespace

int GnomeExtensionSetup::shellState()
{
    const Connection bus = sessionBus();
    // Without a bus or an answer, the state reads 0, the same as an unknown extension.
    if (!bus)
        return 0;
    Message reply = callExtensions(bus.get(), "GetExtensionInfo");
    return stateIn(reply.get());
}

GnomeExtensionSetup::Result GnomeExtensionSetup::enable(const fs::path& extension, const std::vector<fs::path>& programs,
                                                        fs::path userData)
{
    const Connection bus = sessionBus();
    if (!bus)
        return {Outcome::failed, "no session bus"};
    std::string problem;
    Message info = callExtensions(bus.get(), "GetExtensionInfo", &problem);
    if (!info)
        return {Outcome::failed, "GNOME Shell does not answer: " + problem};
    bool copied = false;
    // State 0 covers both an extension GNOME Shell does not know and a reply without a state.
    if (stateIn(info.get()) == 0) {
        // Unknown to GNOME Shell: the user's own copy, which it finds at the next login.
        const fs::path target = (userData.empty() ? defaultUserData() : userData) / "gnome-shell/extensions"
            / GnomeShellChannel::extensionUuid;
        std::error_code error;
        // Any old copy is removed first so that no stale files remain; each filesystem call resets
        // the shared error code, so the check below sees the copy's outcome.
        fs::remove_all(target, error);
        fs::create_directories(target.parent_path(), error);
        fs::copy(extension, target, fs::copy_options::recursive, error);
        if (error)
            return {Outcome::failed, "the extension cannot be copied to " + target.string() + ": " + error.message()};
        // One program path per line; a file that cannot be opened makes the stream check fail.
        std::ofstream list(target / "programs");
        for (const fs::path& program : programs)
            list << program.string() << "\n";
        if (!list)
            return {Outcome::failed, "the extension's list of programs cannot be written"};
        copied = true;
    }
    if (copied) {
        // GNOME Shell enables only extensions it knows: the new copy goes into the list it reads
        // at login.
        if (!addToEnabledList())
            return {Outcome::failed, "GNOME Shell's settings (org.gnome.shell) are not installed"};
        // A fresh copy is found only at the next login, so EnableExtension is not called for it.
        return {Outcome::needsLogin, {}};
    }
    Message enabled = callExtensions(bus.get(), "EnableExtension", &problem);
    if (!enabled)
        return {Outcome::failed, "GNOME Shell did not enable the extension: " + problem};
    Message after = callExtensions(bus.get(), "GetExtensionInfo");
    // Only state 1 reported after the call counts as enabled; any other state after a successful
    // call gives needsLogin.
    if (stateIn(after.get()) == enabledState)
        return {Outcome::enabled, {}};
    return {Outcome::needsLogin, {}};
}

} // namespace vantrel::gnome
