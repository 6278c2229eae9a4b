#pragma once

#include <string>

namespace vantrel::core {

// The user's boolean preferences ("crossDesktopApply", "onboardingCompleted",
// "suppressMoveToApplications"). A missing key reads as false.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual bool boolValue(const std::string& key) const = 0;
    virtual void setBoolValue(const std::string& key, bool value) = 0;
};

} // namespace vantrel::core
