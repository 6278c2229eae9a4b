#pragma once

#include "core/updates/UpdaterControlling.h"

#include <functional>

namespace vantrel::core {

// The update switches of the menu panel. The switch itself lives in the updater; this object
// mirrors it from construction on. Observable: `onChange` runs after every assignment to
// automaticChecks.
class UpdateSettings {
public:
    static constexpr bool automaticChecksDefault = true;

    explicit UpdateSettings(UpdaterControlling& updater);

    std::function<void()> onChange;

    bool automaticChecks() const { return automaticChecks_; }
    // Publishes the value, then hands it to the updater when the updater holds another one.
    void setAutomaticChecks(bool enabled);

    // Asked afresh from the updater each time.
    bool canCheckNow() const;
    void checkNow();
    // Whether the build has an update source at all.
    bool hasUpdateSource() const { return updater_.hasUpdateSource(); }

private:
    UpdaterControlling& updater_;
    bool automaticChecks_;
};

} // namespace vantrel::core
