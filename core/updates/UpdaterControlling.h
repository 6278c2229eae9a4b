#pragma once

namespace vantrel::core {

// The application's view of its updater.
class UpdaterControlling {
public:
    virtual ~UpdaterControlling() = default;

    // Whether the updater checks for new versions on its own.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    // Whether a check can be started now, as the updater reports it.
    virtual bool canCheckForUpdates() const = 0;
    // Starts a check with the updater's own user interface.
    virtual void checkForUpdates() = 0;
    // Whether this build names a place to look for updates at all; without one the update
    // controls are shown switched off.
    virtual bool hasUpdateSource() const { return true; }
};

} // namespace vantrel::core
