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
    // The supporting-WM check window names itself while the window manager runs; the root's
    // properties alone outlive a window manager that quit.
    xcb_connection_t* c = connection.raw();
    const auto supportedCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netSupported),
                                                  XCB_ATOM_ATOM, 0, 1u << 12);
    const auto checkCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netSupportingWmCheck),
                                              XCB_ATOM_WINDOW, 0, 1);
    const auto supportedReply = connection.collect<xcb_get_property_reply_t>(supportedCookie);
    const auto checkReply = connection.collect<xcb_get_property_reply_t>(checkCookie);
    std::vector<std::uint32_t> supported;
    if (supportedReply && supportedReply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(supportedReply.get()));
        supported.assign(data, data + xcb_get_property_value_length(supportedReply.get()) / 4);
    }
    if (!checkReply || checkReply->format != 32 || xcb_get_property_value_length(checkReply.get()) < 4)
        return core::PermissionState::needsAccessibility;
    const xcb_window_t checkWindow = *static_cast<const xcb_window_t*>(xcb_get_property_value(checkReply.get()));
    const auto self = readCardinals(connection, checkWindow, connection.atom(Atom::netSupportingWmCheck));
    if (self.empty() || self.front() != checkWindow)
        return core::PermissionState::needsAccessibility;
    const bool ready = contains(supported, connection.atom(Atom::netClientList))
        && contains(supported, connection.atom(Atom::netMoveresizeWindow));
    return ready ? core::PermissionState::ready : core::PermissionState::needsAccessibility;
}

std::vector<core::LiveWindow> X11WindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    windows.clear();
    if (!connection.isOpen() || (onlyBundleIDs && onlyBundleIDs->empty()))
        return {};
    const auto list = readRootState(connection).clients;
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
        const core::Rect& f = move.frame;
        // A target that is not a number cannot be asked for; such a pair is not counted.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width) || !std::isfinite(f.height))
            continue;
        if (const auto it = windows.find(move.window.id); it != windows.end())
            known.push_back({it->second, move.frame});
    }
    if (known.empty())
        return 0;

    std::vector<xcb_window_t> ids;
    for (const auto& move : known)
        ids.push_back(move.window);
    // Reading them is also the check that they still exist: a vanished window is not counted,
    // and nothing is sent for it.
    std::vector<ClientWindow> states = readClientWindows(connection, ids);
    const std::vector<ClientWindow> before = states;
    const auto current = readRootState(connection).currentDesktop;

    // A window of another desktop comes to this one. Openbox ignores moves of a maximised
    // window, so it is un-maximised first, and its decorations are read again once it is.
    std::vector<std::size_t> maximized;
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!states[i].exists)
            continue;
        if (current && states[i].desktop && *states[i].desktop != *current && *states[i].desktop != allDesktops)
            connection.sendRootMessage(known[i].window, Atom::netWmDesktop, {*current, sourcePager, 0, 0, 0});
        if (states[i].isMaximized) {
            connection.sendRootMessage(known[i].window, Atom::netWmState,
                                       {0 /* remove */, connection.atom(Atom::netWmStateMaximizedVert),
                                        connection.atom(Atom::netWmStateMaximizedHorz), sourcePager, 0});
            maximized.push_back(i);
        }
    }
    if (!maximized.empty()) {
        connection.flush();
        std::vector<xcb_window_t> maximizedIds;
        for (const std::size_t i : maximized)
            maximizedIds.push_back(known[i].window);
        // Openbox clears the state first and restores the geometry and the borders a few
        // milliseconds later; the request must be computed from the borders of the restored
        // window, so wait until its size has changed too.
        const auto deadline = std::chrono::steady_clock::now() + applyWait;
        for (;;) {
            const auto now = readPlacements(connection, maximizedIds);
            bool done = true;
            for (std::size_t k = 0; k < maximized.size(); ++k) {
                const core::Rect& was = before[maximized[k]].frame;
                const bool restored = !now[k].isMaximized
                    && (now[k].frame.width != was.width || now[k].frame.height != was.height);
                done = done && (!now[k].exists || restored);
            }
            if (done || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto fresh = readClientWindows(connection, maximizedIds);
        for (std::size_t k = 0; k < maximized.size(); ++k)
            states[maximized[k]] = fresh[k];
    }

    const auto send = [&](std::size_t i) {
        constexpr std::uint32_t northWest = XCB_GRAVITY_NORTH_WEST;
        constexpr std::uint32_t allFields = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
        const core::Rect request = moveRequestGeometry(known[i].target, states[i].decorations, states[i].shadows);
        connection.sendRootMessage(known[i].window, Atom::netMoveresizeWindow,
                                   {northWest | allFields | (sourcePager << 12),
                                    static_cast<std::uint32_t>(toCoordinate(request.x)),
                                    static_cast<std::uint32_t>(toCoordinate(request.y)),
                                    toExtent(request.width), toExtent(request.height)});
    };

    // The window manager applies the requests a little later, one after the other. Waits until
    // every window is at its target, or has moved and come to rest (terminals round to their
    // character grid), or has left — bounded, the bound growing with the number of moves.
    // Returns the windows that came to rest off their target.
    // The window manager handles the requests in the order they were sent, so while the last
    // one is not applied only that window is re-read (cheap, so often); then all that remain.
    const auto waitUntilApplied = [&](std::vector<std::size_t> pending) {
        std::vector<std::size_t> offTarget;
        std::vector<std::optional<core::Rect>> last(known.size());
        std::vector<std::chrono::steady_clock::time_point> lastChange(known.size(), std::chrono::steady_clock::now());
        const auto deadline = std::chrono::steady_clock::now() + applyWait + perMoveWait * pending.size();
        bool lastApplied = pending.size() < 2;
        while (!pending.empty()) {
            const std::vector<std::size_t> probe = lastApplied ? pending : std::vector<std::size_t>{pending.back()};
            std::vector<xcb_window_t> probeIds;
            for (const std::size_t i : probe)
                probeIds.push_back(known[i].window);
            const auto placements = readPlacements(connection, probeIds);
            std::vector<std::size_t> settled;
            for (std::size_t k = 0; k < probe.size(); ++k) {
                const std::size_t i = probe[k];
                const Placement& p = placements[k];
                const bool onDesktop = !current || !p.desktop || *p.desktop == *current || *p.desktop == allDesktops;
                const bool atTarget = p.frame == known[i].target;
                const auto now = std::chrono::steady_clock::now();
                if (last[i] != p.frame)
                    lastChange[i] = now;
                last[i] = p.frame;
                // Off its target, a window has come to rest when it moved and then stayed put
                // for a while (a client may answer a new size a moment after the move).
                const bool atRest = atTarget
                    || (before[i].exists && p.frame != before[i].frame && now - lastChange[i] >= restTime);
                if (!p.exists || (atRest && onDesktop && !p.isMaximized)) {
                    settled.push_back(i);
                    if (p.exists && !atTarget)
                        offTarget.push_back(i);
                }
            }
            std::erase_if(pending, [&](std::size_t i) { return std::find(settled.begin(), settled.end(), i) != settled.end(); });
            if (pending.empty() || std::chrono::steady_clock::now() >= deadline)
                break;
            if (!lastApplied && !settled.empty()) {
                lastApplied = true;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(lastApplied ? 5 : 2));
        }
        return offTarget;
    };

    std::int64_t accepted = 0;
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!states[i].exists)
            continue;
        send(i);
        sent.push_back(i);
        ++accepted;
    }
    connection.flush();
    const auto offTarget = waitUntilApplied(sent);

    // The decorations can change while a move is applied (a window leaving the maximised state
    // gets its borders back a moment later). A window that came to rest off its target with
    // decorations other than those its request was computed from gets one corrected request.
    if (!offTarget.empty()) {
        std::vector<xcb_window_t> offIds;
        for (const std::size_t i : offTarget)
            offIds.push_back(known[i].window);
        const auto fresh = readPlacements(connection, offIds);
        std::vector<std::size_t> again;
        for (std::size_t k = 0; k < offTarget.size(); ++k) {
            const std::size_t i = offTarget[k];
            if (!fresh[k].exists)
                continue;
            if (fresh[k].decorations != states[i].decorations || fresh[k].shadows != states[i].shadows) {
                states[i].decorations = fresh[k].decorations;
                states[i].shadows = fresh[k].shadows;
                send(i);
                again.push_back(i);
            }
        }
        if (!again.empty()) {
            connection.flush();
            waitUntilApplied(again);
        }
    }
    return accepted;
}

} // namespace vantrel::x11
