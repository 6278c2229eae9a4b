#pragma once

#include "app/onboarding/OnboardingHost.h"
#include "core/common/UserDefaults.h"
#include "tests/fakes/MemoryDefaults.h"

#include <map>
#include <string>
#include <vector>

namespace vantrel::app::testing {

using MemoryDefaults = fakes::MemoryDefaults;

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
        emit permissionChanged();
    }

    core::PermissionState state = core::PermissionState::needsAccessibility;
    int permissionRequests = 0;
    int reveals = 0;
    std::vector<core::PermissionRow> granted;
};

} // namespace vantrel::app::testing
