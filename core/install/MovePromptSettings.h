#pragma once

#include "core/common/UserDefaults.h"
#include "core/install/InstallLocation.h"

namespace vantrel::core {

// Whether the user asked never to be offered the move into the applications folder again.
class MovePromptSettings {
public:
    // The user-defaults key of the flag; it is set once and never cleared by the system.
    static constexpr const char* key = "suppressMoveToApplications";

    explicit MovePromptSettings(UserDefaults& defaults);

    bool suppressed() const;
    void setSuppressed(bool suppressed);

    // True when `status` offers a move and the user has not suppressed the question.
    bool shouldAsk(const InstallStatus& status) const;

private:
    UserDefaults& defaults_;
};

} // namespace vantrel::core
