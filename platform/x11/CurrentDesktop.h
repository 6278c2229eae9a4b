#pragma once

#include "core/windows/DesktopFilter.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/Connection.h"

#include <optional>
#include <vector>

namespace vantrel::x11 {

// The windows on screen now, for pairing listed windows with what the user sees: normal windows
// that are viewable on any monitor, on a desktop shown now (RootState::isShown), not hidden, with
// their pid and the same frame the window backend reports.
class CurrentDesktop {
public:
    explicit CurrentDesktop(Connection& connection);

    // Nothing when there is no display or the window manager keeps no client list.
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows();
    // The same from windows read already (one read serves a listing and this).
    std::vector<core::OnScreenWindow> onScreenWindows(const RootState& root,
                                                      const std::vector<ClientWindow>& clients) const;

private:
    Connection& connection_;
};

} // namespace vantrel::x11
