#include "platform/x11/CurrentDesktop.h"

#include "platform/x11/ClientWindows.h"

namespace vantrel::x11 {

CurrentDesktop::CurrentDesktop(Connection& connection)
    : connection_(connection)
{
}

std::optional<std::vector<core::OnScreenWindow>> CurrentDesktop::onScreenWindows()
{
    if (!connection_.isOpen())
        return std::nullopt;
    const RootState root = readRootState(connection_);
    if (!root.clients)
        return std::nullopt;
    return onScreenWindows(root, readClientWindows(connection_, *root.clients));
}

std::vector<core::OnScreenWindow> CurrentDesktop::onScreenWindows(const RootState& root,
                                                                  const std::vector<ClientWindow>& clients) const
{
    // What is on screen is what is viewable now — the client and every window above it (its
    // frame) mapped — on a desktop shown now. _NET_CURRENT_DESKTOP alone is not enough: i3 shows
    // one workspace per monitor and names only the focused one; KWin keeps windows of other
    // desktops mapped.
    const xcb_screen_t* screen = connection_.screen();
    const core::Rect rootArea{0, 0, screen ? static_cast<double>(screen->width_in_pixels) : 0,
                              screen ? static_cast<double>(screen->height_in_pixels) : 0};
    std::vector<core::OnScreenWindow> result;
    for (const ClientWindow& w : clients) {
        if (!w.exists || !w.pid || !w.isNormal || w.isHidden || !w.isViewable || !root.isShown(w.desktop))
            continue;
        if (screen && !(rootArea.intersectionArea(w.frame) > 0))
            continue; // parked outside every monitor
        result.push_back({*w.pid, w.frame});
    }
    return result;
}

} // namespace vantrel::x11
