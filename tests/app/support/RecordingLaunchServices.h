/*
 * Test doubles for the model's launch services. RecordingLaunchServices appends a name to calls
 * for each request and hands out its embedded RecordingUpdater, which only keeps its
 * automatic-check switch and counts checks. Tests set movedOnOffer and autostartSwitch beforehand
 * to choose what offerMoveIfNeeded and autostart return, then read calls or count().
 */
#pragma once

#include "app/model/LaunchServices.h"
#include "core/updates/UpdaterControlling.h"

#include <string>
#include <vector>

namespace vantrel::app::testing {

// An updater that only remembers its switch and counts checks.
class RecordingUpdater : public core::UpdaterControlling {
public:
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { automatic = enabled; }
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override { ++checks; }
    bool hasUpdateSource() const override { return source; }

    bool automatic = true;
    bool source = true;
    int checks = 0;
};

// Records what the model's launch step and operations ask of installation, updates and
// onboarding, in call order.
class RecordingLaunchServices : public LaunchServices {
public:
    core::UpdaterControlling& updater() override { return updaterDouble; }

    bool offerMoveIfNeeded() override
    {
        calls.push_back("offerMove");
        // The call is recorded first, then the test's choice is returned, which is false by
        // default.
        return movedOnOffer;
    }
    void startUpdater() override { calls.push_back("startUpdater"); }
    void showOnboarding(AppModel&, core::OnboardingFlow&) override { calls.push_back("showOnboarding"); }
    // The URL is kept in the same entry after "openUrl ", so counting such calls needs the full
    // string.
    void openUrl(const char* url) override { calls.push_back(std::string("openUrl ") + url); }
    Autostart* autostart() override { return autostartSwitch; }

    // Counts exact matches only, so count("openUrl") finds none of the entries that carry a URL.
    int count(const std::string& call) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }

    RecordingUpdater updaterDouble;
    bool movedOnOffer = false;
    // Null by default, so autostart() reports none unless a test assigns one.
    Autostart* autostartSwitch = nullptr;
    std::vector<std::string> calls;
};

} // namespace vantrel::app::testing
