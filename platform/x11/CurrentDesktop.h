#pragma once

#include "core/windows/DesktopFilter.h"
#include "platform/x11/Connection.h"

#include <optional>
#include <vector>

namespace vantrel::x11 {

// The windows on screen on the current desktop, for pairing listed windows with what the user
// sees: viewable normal windows on _NET_CURRENT_DESKTOP (or on every desktop), not hidden, with
// their pid and the same frame the window backend reports.
class CurrentDesktop {
public:
    explicit CurrentDesktop(Connection& connection);

    // Nothing when there is no display or the window manager keeps no client list.
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows();

private:
    Connection& connection;
};

} // namespace vantrel::x11
