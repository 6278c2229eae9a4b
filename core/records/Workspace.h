#pragma once

#include "core/records/WindowEntry.h"
#include "core/shortcuts/KeyCombo.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {

// One saved layout: a named list of window positions tied to the displays connected when it was
// saved, with an optional global shortcut. `launchMissingApps`: applying it also starts the
// applications that have fewer windows open than it has entries (off unless the user turned it on).
// `autoApplyChoice`: of the layouts saved for the same displays, this one is applied after a
// display change or wake (at most one per display set; without one, the latest).
struct Workspace {
    std::string name;
    std::vector<std::string> displaySignature;
    std::vector<WindowEntry> windows;
    std::optional<KeyCombo> hotKey;
    bool launchMissingApps = false;
    // While its displays are connected, windows of its applications that open later go to their
    // entries' frames as they appear (off unless the user turned it on).
    bool placeOpeningWindows = false;
    bool autoApplyChoice = false;

    friend bool operator==(const Workspace& a, const Workspace& b)
    {
        return text::canonicallyEqual(a.name, b.name)
            && std::equal(a.displaySignature.begin(), a.displaySignature.end(),
                          b.displaySignature.begin(), b.displaySignature.end(),
                          [](const std::string& x, const std::string& y) {
                              return text::canonicallyEqual(x, y);
                          })
            && a.windows == b.windows && a.hotKey == b.hotKey
            && a.launchMissingApps == b.launchMissingApps && a.placeOpeningWindows == b.placeOpeningWindows
            && a.autoApplyChoice == b.autoApplyChoice;
    }
};

} // namespace vantrel::core
