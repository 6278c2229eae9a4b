#include "platform/x11/CurrentDesktop.h"

#include "platform/x11/ClientWindows.h"

namespace vantrel::x11 {

CurrentDesktop::CurrentDesktop(Connection& connection)
    : connection(connection)
{
}

std::optional<std::vector<core::OnScreenWindow>> CurrentDesktop::onScreenWindows()
{
    if (!connection.isOpen())
        return std::nullopt;
    const RootState root = readRootState(connection);
    if (!root.clients)
        return std::nullopt;
    const auto& list = root.clients;
    const auto& current = root.currentDesktop;
    std::vector<core::OnScreenWindow> result;
    for (const ClientWindow& w : readClientWindows(connection, *list)) {
        if (!w.exists || !w.pid || !w.isNormal || w.isHidden || !w.isViewable)
            continue;
        const bool onCurrent = !current || !w.desktop || *w.desktop == *current || *w.desktop == 0xFFFFFFFFu;
        if (onCurrent)
            result.push_back({*w.pid, w.frame});
    }
    return result;
}

} // namespace vantrel::x11
