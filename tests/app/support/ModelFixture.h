#pragma once

#include "app/model/AppModel.h"
#include "app/platform/Autostart.h"
#include "tests/app/support/RecordingLaunchServices.h"
#include "tests/app/support/RecordingNotifications.h"
#include "tests/fakes/FakeDisplaySource.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/fakes/RecordingAppLauncher.h"
#include "tests/fakes/MemoryDefaults.h"
#include "tests/fakes/RecordingKeyGrabSystem.h"
#include "tests/fakes/ScriptedWindowBackend.h"

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <vector>

namespace vantrel::app::testing {

// An application model on the core's fakes, with a workspace file in a temporary folder and the
// start at login in a folder beside it. Seed the file with `seed` before calling `build`.
struct ModelFixture {
    ModelFixture();

    // Writes `workspaces` to the file the model will read.
    void seed(const std::vector<core::Workspace>& workspaces);
    AppModel& build();
    // Runs the launch step (and the work it queues).
    void launch();

    std::filesystem::path workspaceFile() const;

    QTemporaryDir dir;
    fakes::ManualMainQueue queue;
    fakes::MemoryDefaults defaults;
    RecordingLaunchServices launchServices;
    fakes::ScriptedWindowBackend backend;
    fakes::FakeDisplaySource displays;
    fakes::RecordingKeyGrabSystem keyGrabs;
    Autostart autostart;
    fakes::RecordingAppLauncher appLauncher;
    RecordingNotifications notifications;
    std::unique_ptr<AppModel> model;
};

} // namespace vantrel::app::testing
