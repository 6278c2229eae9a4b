/*
 * Test doubles for first-run code kept in memory: MemoryDefaults stores boolean settings in a
 * public map, and FakeOnboardingHost reports a permission state the test sets, counts or records
 * each request the onboarding window makes, and emits permissionChanged when the test changes the
 * state.
 */
#pragma once

#include "app/firstrun/OnboardingHost.h"
#include "core/common/UserDefaults.h"

#include <map>
#include <string>
#include <vector>

namespace vantrel::app::testing {

class MemoryDefaults final : public core::UserDefaults {
public:
    bool boolValue(const std::string& key) const override
    {
        const auto found = values.find(key);
        // A key never set reads as false, so a fresh store acts as if every flag were off.
        return found != values.end() && found->second;
    }
    void setBoolValue(const std::string& key, bool value) override { values[key] = value; }

    std::map<std::string, bool> values;
};

// The application model's side of the onboarding window, recording what the window asks.
class FakeOnboardingHost final : public OnboardingHost {
public:
    using OnboardingHost::OnboardingHost;

    core::PermissionState permission() const override { return state; }
    void requestPermission() override { ++permissionRequests; }
    void grant(const core::PermissionRow& row) override { granted.push_back(row); }
    void revealApp() override { ++reveals; }

    void setPermission(core::PermissionState next)
    {
        state = next;
        // Emitted even when next equals the current state, so listeners rerun on every call.
        emit permissionChanged();
    }

    core::PermissionState state = core::PermissionState::needsAccessibility;
    int permissionRequests = 0;
    int reveals = 0;
    std::vector<core::PermissionRow> granted;
};

} // namespace vantrel::app::testing
