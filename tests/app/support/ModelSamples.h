#pragma once

#include "core/records/Workspace.h"
#include "core/shortcuts/KeyCombo.h"
#include "tests/fakes/ScriptedWindowBackend.h"

#include <optional>
#include <string>

// Layouts, shortcuts and windows the application model's tests share.
namespace vantrel::app::testing {

inline const core::KeyCombo cmdShift1{18, core::KeyCombo::cmd | core::KeyCombo::shift};
inline const core::KeyCombo ctrlOptionSpace{49, core::KeyCombo::control | core::KeyCombo::option};

// A layout of one editor window on the main display.
inline core::Workspace workspace(std::string name, std::optional<core::KeyCombo> hotKey = std::nullopt)
{
    core::Workspace w;
    w.name = std::move(name);
    w.displaySignature = {"MAIN"};
    w.windows = {{"org.example.Editor", "Editor", "notes.txt", "MAIN", {10, 20, 800, 600}}};
    w.hotKey = hotKey;
    return w;
}

// Five windows of two applications on the main display.
inline void addFiveWindows(fakes::ScriptedWindowBackend& backend)
{
    auto& editor = backend.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("notes.txt", {10, 20, 800, 600});
    editor.addWindow("todo.txt", {200, 50, 600, 400});
    editor.addWindow("draft.txt", {300, 80, 600, 400});
    auto& term = backend.addApp(200, "org.example.Term", "Terminal");
    term.addWindow("~", {100, 700, 640, 300});
    term.addWindow("build", {800, 700, 640, 300});
}

} // namespace vantrel::app::testing
