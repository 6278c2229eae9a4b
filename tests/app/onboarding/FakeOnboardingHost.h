#pragma once

#include "app/onboarding/OnboardingHost.h"
#include "core/common/UserDefaults.h"
#include "core/onboarding/OnboardingFlow.h"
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
    core::PermissionSubject permissionSubject() const override { return subject; }
    QString unsupportedDesktopText() const override { return unsupportedText; }
    void requestPermission() override { ++permissionRequests; }
    void grant(const core::PermissionRow& row) override { granted.push_back(row); }

    void setPermission(core::PermissionState next)
    {
        state = next;
        emit permissionChanged();
    }

    core::PermissionState state = core::PermissionState::needsAccessibility;
    core::PermissionSubject subject = core::PermissionSubject::x11WindowManager;
    QString unsupportedText;
    int permissionRequests = 0;
    std::vector<core::PermissionRow> granted;
};

// What an onboarding session stands on: fresh defaults, the flow over them, and the host with the
// permission granted or missing.
struct OnboardingParts {
    explicit OnboardingParts(core::PermissionState state = core::PermissionState::needsAccessibility)
    {
        host.state = state;
    }

    MemoryDefaults defaults;
    core::OnboardingFlow flow{defaults};
    FakeOnboardingHost host;
};

} // namespace vantrel::app::testing
