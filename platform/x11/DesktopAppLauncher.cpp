#include "platform/x11/DesktopAppLauncher.h"

#include "platform/x11/Connection.h"
#include "platform/common/DesktopEntries.h"

#define SN_API_NOT_YET_FROZEN 1
#include <libsn/sn.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

// A GIO launch context that hands GIO a startup-notification id for each start, announced on the
// X display through libstartup-notification. GIO asks for the id only when the entry wants
// startup notification, and reports a start that failed so that the announcement is withdrawn.
struct VantrelLaunchContext {
    GAppLaunchContext parent;
    SnDisplay* display;
    int screen;
    std::map<std::string, SnLauncherContext*>* announced;
};
struct VantrelLaunchContextClass {
    GAppLaunchContextClass parentClass;
};

G_DEFINE_TYPE(VantrelLaunchContext, vantrel_launch_context, G_TYPE_APP_LAUNCH_CONTEXT)

char* vantrelStartupNotifyId(GAppLaunchContext* context, GAppInfo* info, GList*)
{
    auto* self = reinterpret_cast<VantrelLaunchContext*>(context);
    if (!self->display)
        return nullptr;
    SnLauncherContext* sn = sn_launcher_context_new(self->display, self->screen);
    sn_launcher_context_set_name(sn, g_app_info_get_display_name(info));
    const char* executable = g_app_info_get_executable(info);
    if (executable)
        sn_launcher_context_set_binary_name(sn, executable);
    if (GIcon* icon = g_app_info_get_icon(info); icon && G_IS_THEMED_ICON(icon)) {
        if (const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon)); names && names[0])
            sn_launcher_context_set_icon_name(sn, names[0]);
    }
    // The entry's file is not announced: libstartup-notification declares but does not provide
    // sn_launcher_context_set_application_id.
    if (G_IS_DESKTOP_APP_INFO(info)) {
        if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info)))
            sn_launcher_context_set_wmclass(sn, wmClass);
    }
    // No user timestamp is at hand (the start may come from a display change or the command line).
    sn_launcher_context_initiate(sn, "layout-vantrel", executable ? executable : "", XCB_CURRENT_TIME);
    const std::string id = sn_launcher_context_get_startup_id(sn);
    self->announced->emplace(id, sn);
    return g_strdup(id.c_str());
}

void vantrelLaunchFailed(GAppLaunchContext* context, const char* startupNotifyId)
{
    auto* self = reinterpret_cast<VantrelLaunchContext*>(context);
    if (!startupNotifyId)
        return;
    if (const auto it = self->announced->find(startupNotifyId); it != self->announced->end())
        sn_launcher_context_complete(it->second); // withdraws the "starting" feedback
}

void vantrel_launch_context_class_init(VantrelLaunchContextClass* klass)
{
    auto* contextClass = G_APP_LAUNCH_CONTEXT_CLASS(klass);
    contextClass->get_startup_notify_id = vantrelStartupNotifyId;
    contextClass->launch_failed = vantrelLaunchFailed;
}

void vantrel_launch_context_init(VantrelLaunchContext* self)
{
    self->display = nullptr;
    self->screen = 0;
    self->announced = nullptr;
}

// Owns one GObject reference.
template <typename T>
struct GObjectRef {
    T* object = nullptr;
    explicit GObjectRef(T* o)
        : object(o)
    {
    }
    ~GObjectRef()
    {
        if (object)
            g_object_unref(object);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

std::filesystem::path canonical(const std::filesystem::path& path)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path() : resolved;
}

bool isOurProgramName(const std::string& executable)
{
    const std::string name = std::filesystem::path(executable).filename().string();
    return name == "layout-vantrel" || name == "vantrelctl";
}

// This application's own entry by its name or its Exec line, read before GIO sees the entry:
// GIO refuses an entry whose program is not on the PATH, which is not the same as being ours.
bool namesThisApplication(const std::filesystem::path& file)
{
    if (file.stem() == "layout-vantrel")
        return true;
    GKeyFile* keys = g_key_file_new();
    bool ours = false;
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* exec = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr)) {
            gint argc = 0;
            gchar** argv = nullptr;
            if (g_shell_parse_argv(exec, &argc, &argv, nullptr) && argc > 0)
                ours = isOurProgramName(argv[0]);
            g_strfreev(argv);
            g_free(exec);
        }
    }
    g_key_file_free(keys);
    return ours;
}

// An entry that would run this very program under another name.
bool isThisApplication(GAppInfo* info)
{
    const char* executable = g_app_info_get_executable(info);
    if (!executable)
        return false;
    if (isOurProgramName(executable))
        return true;
    char* found = g_find_program_in_path(executable);
    if (!found)
        return false;
    const auto program = canonical(found);
    g_free(found);
    return !program.empty() && program == canonical("/proc/self/exe");
}

} // namespace

namespace vantrel::x11 {

struct DesktopAppLauncher::Impl {
    xcb_connection_t* connection = nullptr;
    SnDisplay* display = nullptr;
    int screen = 0;
};

DesktopAppLauncher::DesktopAppLauncher(const Connection* connection)
    : DesktopAppLauncher(connection && connection->isOpen() ? connection->raw() : nullptr,
                         connection ? connection->root() : XCB_NONE)
{
}

DesktopAppLauncher::DesktopAppLauncher(xcb_connection_t* connection, xcb_window_t root)
    : d_(std::make_unique<Impl>())
{
    if (connection && !xcb_connection_has_error(connection)) {
        d_->connection = connection;
        d_->display = sn_xcb_display_new(d_->connection, nullptr, nullptr);
        // The number of the connection's screen among the display's screens.
        int number = 0;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(d_->connection)); it.rem; xcb_screen_next(&it), ++number) {
            if (it.data->root == root)
                d_->screen = number;
        }
    }
}

DesktopAppLauncher::~DesktopAppLauncher()
{
    if (d_->display)
        sn_display_unref(d_->display);
}

core::LaunchResult DesktopAppLauncher::launch(const std::string& applicationId)
{
    const auto file = platform::DesktopEntries::desktopFile(applicationId);
    if (!file)
        return core::LaunchResult::noDesktopEntry;
    if (namesThisApplication(*file))
        return core::LaunchResult::refused;
    GObjectRef<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(file->c_str()));
    if (!info.object)
        return core::LaunchResult::failed; // not an application entry GIO can start (Type=Link, no Exec)
    if (isThisApplication(G_APP_INFO(info.object)))
        return core::LaunchResult::refused;

    std::map<std::string, SnLauncherContext*> announced;
    GObjectRef<VantrelLaunchContext> context(
        static_cast<VantrelLaunchContext*>(g_object_new(vantrel_launch_context_get_type(), nullptr)));
    context.object->display = d_->display;
    context.object->screen = d_->screen;
    context.object->announced = &announced;

    // The application gets no standard streams of ours: it outlives this process, and a pipe it
    // held open would keep whoever reads this process's output waiting until it quits.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    GError* error = nullptr;
    const gboolean started = g_desktop_app_info_launch_uris_as_manager_with_fds(
        info.object, nullptr, G_APP_LAUNCH_CONTEXT(context.object), G_SPAWN_SEARCH_PATH, nullptr, nullptr,
        nullptr, nullptr, devNull, devNull, devNull, &error);
    if (devNull >= 0)
        ::close(devNull);
    if (error)
        g_error_free(error);
    // The announcements live on in the display; the started application ends them.
    for (auto& [id, sn] : announced) {
        if (!started)
            sn_launcher_context_complete(sn);
        sn_launcher_context_unref(sn);
    }
    context.object->announced = nullptr;
    if (d_->connection)
        xcb_flush(d_->connection); // the announcements leave now, not with the next request
    return started ? core::LaunchResult::started : core::LaunchResult::failed;
}

} // namespace vantrel::x11
