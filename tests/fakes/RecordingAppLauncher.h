#pragma once

#include "core/launch/AppLauncher.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vantrel::fakes {

// Records every start; answers `started` unless told otherwise for an id, and runs `onStart` for
// each started id (a test adds the application's windows there, or later, as it likes).
class RecordingAppLauncher : public core::AppLauncher {
public:
    core::LaunchResult launch(const std::string& applicationId) override
    {
        launched.push_back(applicationId);
        const auto answer = results.find(applicationId);
        const core::LaunchResult result = answer == results.end() ? core::LaunchResult::started : answer->second;
        if (result == core::LaunchResult::started && onStart)
            onStart(applicationId);
        return result;
    }

    std::vector<std::string> launched;
    std::map<std::string, core::LaunchResult> results;
    std::function<void(const std::string&)> onStart;
};

} // namespace vantrel::fakes
