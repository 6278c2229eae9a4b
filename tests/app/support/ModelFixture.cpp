/*
 * Builds an application model over the fakes held as members, with a workspace file and an
 * autostart folder inside one temporary folder. The order of calls matters: `seed` writes the
 * file, `build` makes the model that reads it, and `launch` runs the work queued on the manual
 * main queue.
 */
#include "tests/app/support/ModelFixture.h"

#include "core/store/WorkspaceStore.h"

namespace vantrel::app::testing {

// `dir` is declared before `autostart` in the struct, so the temporary folder already exists when
// the autostart folder path is taken from it.
ModelFixture::ModelFixture()
    : autostart(dir.filePath(QStringLiteral("autostart")), QStringLiteral(VANTREL_DESKTOP_ENTRY_FILE),
                QStringLiteral("/usr/bin/layout-vantrel"))
{
    // The recording launch services get this fixture's real autostart switch, so the model changes
    // files under `dir`.
    launchServices.autostartSwitch = &autostart;
    displays.displays = {{"MAIN", {0, 0, 1920, 1080}, true, "Built-in"}};
}

std::filesystem::path ModelFixture::workspaceFile() const
{
    // `seed` and `build` both take the path from here, so the model reads exactly what was seeded.
    return std::filesystem::path(dir.path().toStdString()) / "workspaces.json";
}

void ModelFixture::seed(const std::vector<core::Workspace>& workspaces)
{
    core::WorkspaceStore store(workspaceFile());
    for (const core::Workspace& workspace : workspaces)
        store.save(workspace);
}

AppModel& ModelFixture::build()
{
    model = std::make_unique<AppModel>(AppPlatform{
        queue,
        defaults,
        launchServices,
        backend,
        displays,
        keyGrabs,
        backend.onScreenProvider(),
        workspaceFile(),
        &appLauncher,
        nullptr,
        &notifications,
    });
    return *model;
}

void ModelFixture::launch()
{
    // Nothing queued on the manual queue runs until this call.
    queue.runPending();
}

} // namespace vantrel::app::testing
