// vantrelctl's application launcher: GIO and libstartup-notification, loaded for a command that
// starts an application.
#include "cli/modules/ModuleInterface.h"
#include "platform/x11/DesktopAppLauncher.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) vantrel::core::AppLauncher* vantrel_new_launcher(
    xcb_connection_t* connection, xcb_window_t root)
{
    return new vantrel::x11::DesktopAppLauncher(connection, root);
}

static_assert(std::is_same_v<decltype(vantrel_new_launcher), vantrel::cli::modules::NewLauncherFunction>);
