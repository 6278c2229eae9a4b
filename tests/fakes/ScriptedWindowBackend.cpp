#include "tests/fakes/ScriptedWindowBackend.h"

#include <algorithm>
#include <iterator>

namespace vantrel::fakes {

ScriptedWindowBackend::App::App(ScriptedWindowBackend& backend, std::optional<std::int32_t> pid,
                                std::string idPrefix, std::string bundleID, std::string name)
    : m_backend(&backend)
    , m_pid(pid)
    , m_idPrefix(std::move(idPrefix))
    , m_bundleID(std::move(bundleID))
    , m_name(std::move(name))
{
}

ScriptedWindowBackend::Window& ScriptedWindowBackend::App::addWindow(std::string title, core::Rect frame,
                                                                     WindowOptions options)
{
    Window& window = m_windows.emplace_back();
    window.title = std::move(title);
    window.frame = frame;
    window.desktop = options.desktop.value_or(m_backend->m_currentDesktop);
    window.options = options;
    window.serial = m_backend->m_nextSerial++;
    return window;
}

void ScriptedWindowBackend::App::removeWindow(const Window& window)
{
    m_windows.remove_if([&](const Window& w) { return &w == &window; });
}

ScriptedWindowBackend::Window& ScriptedWindowBackend::App::window(std::size_t position)
{
    return *std::next(m_windows.begin(), static_cast<std::ptrdiff_t>(position));
}

std::string ScriptedWindowBackend::App::idOf(std::size_t position) const
{
    return m_idPrefix + ":" + std::to_string(position);
}

ScriptedWindowBackend::App& ScriptedWindowBackend::addApp(std::int32_t pid, std::string bundleID,
                                                          std::string name)
{
    m_apps.push_back(App(*this, pid, std::to_string(pid), std::move(bundleID), std::move(name)));
    return m_apps.back();
}

ScriptedWindowBackend::App& ScriptedWindowBackend::addAppWithoutPid(std::string idPrefix,
                                                                    std::string bundleID,
                                                                    std::string name)
{
    m_apps.push_back(App(*this, std::nullopt, std::move(idPrefix), std::move(bundleID), std::move(name)));
    return m_apps.back();
}

void ScriptedWindowBackend::removeApp(const App& app)
{
    m_apps.remove_if([&](const App& a) { return &a == &app; });
}

ScriptedWindowBackend::App* ScriptedWindowBackend::app(std::int32_t pid)
{
    for (App& a : m_apps) {
        if (a.m_pid == pid)
            return &a;
    }
    return nullptr;
}

ScriptedWindowBackend::Window* ScriptedWindowBackend::findWindow(const std::string& id)
{
    for (App& a : m_apps) {
        std::size_t position = 0;
        for (Window& w : a.m_windows) {
            if (a.idOf(position++) == id)
                return &w;
        }
    }
    return nullptr;
}

ScriptedWindowBackend::Window* ScriptedWindowBackend::windowBySerial(std::uint64_t serial)
{
    for (App& a : m_apps) {
        for (Window& w : a.m_windows) {
            if (w.serial == serial)
                return &w;
        }
    }
    return nullptr;
}

bool ScriptedWindowBackend::isListable(const Window& window)
{
    return window.options.standard && !window.options.minimized && !window.options.unreadable;
}

core::PermissionState ScriptedWindowBackend::permission(bool prompt)
{
    const core::PermissionState state = m_permission;
    if (prompt && state == core::PermissionState::needsAccessibility) {
        ++m_promptsShown;
        // The call does not wait for the user: a grant shows only in later calls.
        if (m_promptResponse == PromptResponse::grantsLater)
            m_permission = core::PermissionState::ready;
    }
    record(CallKind::permission, m_permissionCalls, PermissionCall{prompt, state});
    return state;
}

std::vector<core::LiveWindow> ScriptedWindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    m_cache.clear();
    std::vector<core::LiveWindow> listing;
    if (m_permission == core::PermissionState::ready) {
        for (const App& a : m_apps) {
            if (onlyBundleIDs && onlyBundleIDs->count(a.m_bundleID) == 0)
                continue;
            std::size_t position = 0;
            for (const Window& w : a.m_windows) {
                const std::string id = a.idOf(position++);
                if (!isListable(w))
                    continue;
                m_cache[id] = w.serial;
                listing.push_back(core::LiveWindow{id, a.m_bundleID, a.m_name, w.title, w.frame});
            }
        }
    }
    record(CallKind::liveWindows, m_listings, ListingCall{onlyBundleIDs, listing});
    return listing;
}

std::int64_t ScriptedWindowBackend::setFrames(const std::vector<core::WindowMove>& moves)
{
    std::int64_t moved = 0;
    if (m_permission == core::PermissionState::ready) {
        for (const core::WindowMove& move : moves) {
            const auto cached = m_cache.find(move.window.id);
            if (cached == m_cache.end())
                continue;
            Window* w = windowBySerial(cached->second);
            if (!w || w->refusesEverything())
                continue;
            if (!w->options.refusesMove) {
                w->frame.x = move.frame.x;
                w->frame.y = move.frame.y;
            }
            if (!w->options.refusesResize) {
                w->frame.width = move.frame.width;
                w->frame.height = move.frame.height;
            }
            w->desktop = m_currentDesktop; // moving brings a window onto the current desktop
            ++w->acceptedMoves;
            ++moved;
        }
    }
    m_totalMoved += moved;
    record(CallKind::setFrames, m_setFramesCalls, SetFramesCall{moves, moved});
    return moved;
}

void ScriptedWindowBackend::setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done)
{
    if (!m_deferMoves) {
        done(setFrames(moves));
        return;
    }
    m_inFlight.emplace_back(moves, std::move(done));
}

bool ScriptedWindowBackend::completeMoves()
{
    if (m_inFlight.empty())
        return false;
    auto [moves, done] = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    done(setFrames(moves));
    return true;
}

std::optional<std::vector<core::OnScreenWindow>> ScriptedWindowBackend::onScreenWindows()
{
    std::optional<std::vector<core::OnScreenWindow>> result;
    if (m_onScreenAvailable) {
        result.emplace();
        for (const App& a : m_apps) {
            if (!a.m_pid)
                continue;
            for (const Window& w : a.m_windows) {
                if (isListable(w) && w.desktop == m_currentDesktop)
                    result->push_back(core::OnScreenWindow{*a.m_pid, w.frame});
            }
        }
    }
    record(CallKind::onScreenWindows, m_onScreenCalls, OnScreenCall{result});
    return result;
}

core::OnScreenProvider ScriptedWindowBackend::onScreenProvider()
{
    return [this] { return onScreenWindows(); };
}

template <typename T>
void ScriptedWindowBackend::record(CallKind kind, std::vector<T>& ofKind, T call)
{
    m_callKinds.push_back(kind);
    ofKind.push_back(call);
    m_calls.emplace_back(std::in_place_type<T>, std::move(call));
}

void ScriptedWindowBackend::clearCalls()
{
    m_calls.clear();
    m_callKinds.clear();
    m_permissionCalls.clear();
    m_listings.clear();
    m_onScreenCalls.clear();
    m_setFramesCalls.clear();
}

} // namespace vantrel::fakes
