#include "platform/x11/X11WindowBackend.h"

#include "platform/x11/ClientWindows.h"
#include "platform/x11/DesktopEntries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace vantrel::x11 {
namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
constexpr std::uint32_t sourcePager = 2; // EWMH source indication: a pager or similar tool

bool contains(const std::vector<std::uint32_t>& list, xcb_atom_t atom)
{
    return std::find(list.begin(), list.end(), atom) != list.end();
}

std::string clientIdText(std::uint32_t clientId)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", clientId);
    return text;
}

std::int32_t toCoordinate(double value)
{
    return static_cast<std::int32_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

std::uint32_t toExtent(double value)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 1L, 32767L));
}

} // namespace

X11WindowBackend::X11WindowBackend(Connection& connection)
    : connection(connection)
{
}

core::PermissionState X11WindowBackend::permission(bool /*prompt: X11 has nothing to ask*/)
{
    if (!connection.isOpen())
        return core::PermissionState::needsAccessibility;
    const auto supported = readCardinals(connection, connection.root(), connection.atom(Atom::netSupported));
    const bool ready = contains(supported, connection.atom(Atom::netClientList))
        && contains(supported, connection.atom(Atom::netMoveresizeWindow));
    return ready ? core::PermissionState::ready : core::PermissionState::needsAccessibility;
}

std::vector<core::LiveWindow> X11WindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    windows.clear();
    if (!connection.isOpen() || (onlyBundleIDs && onlyBundleIDs->empty()))
        return {};
    const auto list = readClientList(connection);
    if (!list)
        return {};
    const auto clients = readClientWindows(connection, *list);

    // Applications in the order of their first window; each keeps its windows in list order.
    struct Application {
        std::string idPrefix;
        std::vector<const ClientWindow*> windows;
    };
    std::vector<Application> applications;
    std::map<std::string, std::size_t> byKey;
    const std::int32_t ownPid = static_cast<std::int32_t>(getpid());
    for (const ClientWindow& client : clients) {
        if (!client.exists || client.pid == ownPid)
            continue;
        const std::string prefix = client.pid ? std::to_string(*client.pid)
                                              : clientIdText(client.window & connection.clientIdMask());
        const auto [it, added] = byKey.emplace(prefix, applications.size());
        if (added)
            applications.push_back({prefix, {}});
        applications[it->second].windows.push_back(&client);
    }

    std::vector<core::LiveWindow> result;
    for (const Application& application : applications) {
        for (std::size_t position = 0; position < application.windows.size(); ++position) {
            const ClientWindow& w = *application.windows[position];
            if (w.applicationId.empty() || !w.isNormal || w.isHidden)
                continue;
            if (onlyBundleIDs && !onlyBundleIDs->count(w.applicationId))
                continue;
            std::string id = application.idPrefix + ":" + std::to_string(position);
            windows[id] = w.window;
            auto name = DesktopEntries::applicationName(w.applicationId);
            if (!name)
                name = w.wmClass.empty() ? w.applicationId : w.wmClass;
            result.push_back({std::move(id), w.applicationId, std::move(*name), w.title, w.frame});
        }
    }
    return result;
}

std::int64_t X11WindowBackend::setFrames(const std::vector<core::WindowMove>& moves)
{
    if (!connection.isOpen())
        return 0;
    struct Move {
        xcb_window_t window;
        core::Rect target;
    };
    std::vector<Move> known;
    for (const auto& move : moves) {
        if (const auto it = windows.find(move.window.id); it != windows.end())
            known.push_back({it->second, move.frame});
    }
    if (known.empty())
        return 0;

    std::vector<xcb_window_t> ids;
    for (const auto& move : known)
        ids.push_back(move.window);
    auto states = readClientWindows(connection, ids);
    const std::vector<ClientWindow> before = states;
    const auto current = readCurrentDesktop(connection);

    // Openbox ignores moves of a maximised window, and its decorations may differ while
    // maximised: un-maximise first, wait for it, and read the decorations again.
    std::vector<xcb_window_t> maximized;
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!states[i].exists)
            continue;
        if (current && states[i].desktop && *states[i].desktop != *current && *states[i].desktop != allDesktops)
            connection.sendRootMessage(known[i].window, Atom::netWmDesktop, {*current, sourcePager, 0, 0, 0});
        if (states[i].isMaximized) {
            connection.sendRootMessage(known[i].window, Atom::netWmState,
                                       {0 /* remove */, connection.atom(Atom::netWmStateMaximizedVert),
                                        connection.atom(Atom::netWmStateMaximizedHorz), sourcePager, 0});
            maximized.push_back(known[i].window);
        }
    }
    if (!maximized.empty()) {
        connection.flush();
        const auto deadline = std::chrono::steady_clock::now() + applyWait;
        for (;;) {
            const auto now = readClientWindows(connection, maximized);
            const bool done = std::none_of(now.begin(), now.end(), [](const ClientWindow& w) { return w.exists && w.isMaximized; });
            if (done || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        states = readClientWindows(connection, ids);
    }

    std::int64_t accepted = 0;
    constexpr std::uint32_t northWest = XCB_GRAVITY_NORTH_WEST;
    constexpr std::uint32_t allFields = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!states[i].exists)
            continue;
        const core::Rect request = moveRequestGeometry(known[i].target, states[i].decorations, states[i].shadows);
        connection.sendRootMessage(known[i].window, Atom::netMoveresizeWindow,
                                   {northWest | allFields | (sourcePager << 12),
                                    static_cast<std::uint32_t>(toCoordinate(request.x)),
                                    static_cast<std::uint32_t>(toCoordinate(request.y)),
                                    toExtent(request.width), toExtent(request.height)});
        ++accepted;
    }
    connection.flush();

    // The window manager applies the requests a little later. Wait until every moved window is
    // at its target, or has moved and come to rest (terminals round to their character grid),
    // or has left; at most applyWait.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (states[i].exists)
            pending.push_back(i);
    }
    std::vector<std::optional<core::Rect>> last(known.size());
    const auto deadline = std::chrono::steady_clock::now() + applyWait;
    while (!pending.empty()) {
        std::vector<xcb_window_t> pendingIds;
        for (const std::size_t i : pending)
            pendingIds.push_back(known[i].window);
        const auto now = readClientWindows(connection, pendingIds);
        const auto desktop = readCurrentDesktop(connection);
        std::vector<std::size_t> still;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            const std::size_t i = pending[k];
            const ClientWindow& w = now[k];
            const bool onDesktop = !desktop || !w.desktop || *w.desktop == *desktop || *w.desktop == allDesktops;
            const bool atRest = w.frame == known[i].target
                || (before[i].exists && w.frame != before[i].frame && last[i] == w.frame);
            if (w.exists && !(atRest && onDesktop && !w.isMaximized))
                still.push_back(i);
            last[i] = w.frame;
        }
        pending = std::move(still);
        if (pending.empty() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return accepted;
}

} // namespace vantrel::x11
