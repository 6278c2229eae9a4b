#include "core/engine/WindowEngine.h"

#include "core/records/DisplaySignature.h"
#include "core/text/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vantrel::core::WindowEngine {
namespace {

// The windows of `listing` that pair with an on-screen window (windows without a pid included).
std::vector<LiveWindow> onCurrentDesktop(const std::vector<LiveWindow>& listing,
                                         const std::vector<OnScreenWindow>& onScreen)
{
    std::vector<LiveWindow> kept;
    kept.reserve(listing.size());
    for (const LiveWindow& window : listing) {
        if (DesktopFilter::isOnCurrentDesktop(window, onScreen, DesktopFilter::engineTolerance))
            kept.push_back(window);
    }
    return kept;
}

// Keys under which canonically equivalent texts are equal. Texts from the window system and the
// workspace file are nearly always composed already; checking that in place, without a copy, is
// much cheaper than composing, which matters when hundreds of windows are matched. A key is a
// view of the text itself, or of a composed copy kept here; the texts must outlive the keys.
class MatchKeys {
public:
    std::string_view of(const std::string& s)
    {
        if (isComposed(s))
            return s;
        return composed_.emplace_back(text::canonicalForm(s));
    }

private:
    std::deque<std::string> composed_;

    static bool isComposed(const std::string& s)
    {
        if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return true;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status))
            return false;
        const bool composed =
            nfc->isNormalizedUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), status);
        return U_SUCCESS(status) && composed;
    }
};

// Positions of not yet claimed entries, ascending. Claims happen anywhere in the list, so claimed
// positions are skipped lazily from the front instead of being erased.
struct UnclaimedQueue {
    std::vector<std::size_t> positions;
    std::size_t head = 0;

    std::optional<std::size_t> first(const std::vector<bool>& claimed)
    {
        while (head < positions.size() && claimed[positions[head]])
            ++head;
        if (head == positions.size())
            return std::nullopt;
        return positions[head];
    }
};

// The unclaimed entries of a workspace by application, and within it by title, so that each live
// window finds its entry without scanning the whole list.
class EntryIndex {
public:
    EntryIndex(const std::vector<WindowEntry>& entries, MatchKeys& keys)
        : keys_(keys)
        , claimed_(entries.size(), false)
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Application& app = applications_[keys.of(entries[i].bundleID)];
            app.all.positions.push_back(i);
            app.byTitle[keys.of(entries[i].title)].positions.push_back(i);
        }
    }

    // Claims the earliest unclaimed entry of `bundleID` titled `title`, else the earliest
    // unclaimed entry of `bundleID`; nothing when the application has none left.
    std::optional<std::size_t> claim(const std::string& bundleID, const std::string& title)
    {
        const auto app = applications_.find(keys_.of(bundleID));
        if (app == applications_.end())
            return std::nullopt;

        std::optional<std::size_t> chosen;
        const auto titled = app->second.byTitle.find(keys_.of(title));
        if (titled != app->second.byTitle.end())
            chosen = titled->second.first(claimed_);
        if (!chosen)
            chosen = app->second.all.first(claimed_);
        if (chosen)
            claimed_[*chosen] = true;
        return chosen;
    }

private:
    struct Application {
        UnclaimedQueue all;
        std::unordered_map<std::string_view, UnclaimedQueue> byTitle;
    };

    MatchKeys& keys_;
    std::vector<bool> claimed_;
    std::unordered_map<std::string_view, Application> applications_;
};

// Rounded to the nearest whole number, halfway values away from zero.
double wholePoint(double value)
{
    return std::round(value);
}

// The entries then belong to no desktop and no activity in particular.
void forgetDesktops(std::vector<WindowEntry>& entries)
{
    for (WindowEntry& entry : entries) {
        entry.state.desktop.reset();
        entry.state.activity.reset();
    }
}

// The state a layout keeps of a live window: the flags that are set (a flag that is not set
// asks for nothing, as in layouts saved where the window system does not say), the desktop and
// the activity.
WindowState savedState(const WindowState& live)
{
    const auto ifSet = [](std::optional<bool> flag) { return flag.value_or(false) ? flag : std::nullopt; };
    return {ifSet(live.maximizedHorizontally), ifSet(live.maximizedVertically), ifSet(live.fullscreen), live.desktop, live.activity};
}

// Along one axis: the window stands in place when it has the target's position and extent, or,
// where it is to fill that axis, when its middle lies within the filled extent (the window
// manager decides the filled extent, which follows the display's work area).
bool axisInPlace(double position, double extent, double targetPosition, double targetExtent, bool fills)
{
    if (!fills)
        return wholePoint(position) == wholePoint(targetPosition) && wholePoint(extent) == wholePoint(targetExtent);
    const double middle = position + extent / 2;
    return middle >= targetPosition && middle < targetPosition + targetExtent;
}

// Each live window paired with the entry it claims, as (live index, entry index), in live order.
std::vector<std::pair<std::size_t, std::size_t>> pairs(const Workspace& workspace, const std::vector<LiveWindow>& live,
                                                        MatchKeys& keys)
{
    std::vector<std::pair<std::size_t, std::size_t>> result;
    if (live.empty() || workspace.windows.empty())
        return result;
    result.reserve(live.size());
    EntryIndex unclaimed(workspace.windows, keys);
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (const std::optional<std::size_t> position = unclaimed.claim(live[i].bundleID, live[i].title))
            result.emplace_back(i, *position);
    }
    return result;
}

std::set<std::string> bundleSet(const Workspace& workspace)
{
    std::set<std::string> bundles;
    for (const WindowEntry& entry : workspace.windows)
        bundles.insert(entry.bundleID);
    return bundles;
}

} // namespace

Workspace capture(std::string name, WindowBackend& backend, DesktopScope scope,
                  const OnScreenProvider& onScreen, const DisplaysProvider& displays)
{
    const std::vector<DisplayInfo> connected = displays ? displays() : std::vector<DisplayInfo>{};
    std::vector<LiveWindow> windows = backend.liveWindows();

    if (scope == DesktopScope::currentOnly) {
        const std::optional<std::vector<OnScreenWindow>> visible =
            onScreen ? onScreen() : std::nullopt;
        if (visible && !visible->empty() && !windows.empty())
            windows = onCurrentDesktop(windows, *visible);
    }

    Workspace workspace;
    workspace.name = std::move(name);
    workspace.displaySignature = signature(connected);
    workspace.windows = entries(windows, connected);
    // A layout of the current desktop alone belongs to whichever desktop it is applied on.
    if (scope == DesktopScope::currentOnly)
        forgetDesktops(workspace.windows);
    return workspace;
}

std::vector<WindowEntry> entries(const std::vector<LiveWindow>& windows,
                                 const std::vector<DisplayInfo>& displays)
{
    std::vector<WindowEntry> result;
    if (displays.empty())
        return result;

    const auto main = std::find_if(displays.begin(), displays.end(),
                                   [](const DisplayInfo& d) { return d.isMain; });

    result.reserve(windows.size());
    for (const LiveWindow& window : windows) {
        const DisplayInfo* best = &displays.front();
        double bestOverlap = best->frame.intersectionArea(window.frame);
        for (auto it = displays.begin() + 1; it != displays.end(); ++it) {
            const double overlap = it->frame.intersectionArea(window.frame);
            if (overlap > bestOverlap) { // strictly greater: the earlier display wins a tie
                best = &*it;
                bestOverlap = overlap;
            }
        }
        if (!(bestOverlap > 0)) {
            if (main == displays.end())
                continue; // on no display and no main display to give it to
            best = &*main;
        }
        result.push_back(WindowEntry{
            window.bundleID, window.appName, window.title, best->uuid,
            window.frame.offsetBy(-best->frame.minX(), -best->frame.minY()), window.tiling, savedState(window.state),
            window.stacking});
    }
    // The stacking places of the saved windows alone, from 0: only their order among each other
    // is restored.
    std::vector<WindowEntry*> stacked;
    for (WindowEntry& entry : result) {
        if (entry.stacking)
            stacked.push_back(&entry);
    }
    std::stable_sort(stacked.begin(), stacked.end(),
                     [](const WindowEntry* a, const WindowEntry* b) { return *a->stacking < *b->stacking; });
    for (std::size_t rank = 0; rank < stacked.size(); ++rank)
        stacked[rank]->stacking = static_cast<std::uint32_t>(rank);
    return result;
}

std::vector<WindowMove> plan(const Workspace& workspace, const std::vector<LiveWindow>& live,
                             const std::vector<DisplayInfo>& displays,
                             const std::set<std::string>& alwaysMove, std::size_t* inPlace)
{
    std::vector<WindowMove> moves;
    if (inPlace)
        *inPlace = 0;
    if (live.empty() || workspace.windows.empty())
        return moves;

    MatchKeys keys;

    // When one uuid appears twice, the display listed first keeps it.
    std::unordered_map<std::string_view, const DisplayInfo*> displayByUuid;
    for (const DisplayInfo& display : displays)
        displayByUuid.emplace(keys.of(display.uuid), &display);

    const DisplayInfo* fallback = nullptr;
    if (!displays.empty()) {
        const auto main = std::find_if(displays.begin(), displays.end(),
                                       [](const DisplayInfo& d) { return d.isMain; });
        fallback = main != displays.end() ? &*main : &displays.front();
    }

    moves.reserve(live.size());
    for (const auto& [index, position] : pairs(workspace, live, keys)) {
        const LiveWindow& window = live[index];
        const WindowEntry& entry = workspace.windows[position];

        const auto own = displayByUuid.find(keys.of(entry.displayUUID));
        const DisplayInfo* display = own != displayByUuid.end() ? own->second : fallback;
        if (!display)
            continue;

        Rect target = entry.relativeFrame.offsetBy(display->frame.minX(), display->frame.minY());
        if (own == displayByUuid.end())
            target = clamp(target, display->frame); // only windows moved off a missing display

        WindowMove move{window, target, entry.tiling, entry.state};
        if (alwaysMove.count(window.id) != 0 || !standsInPlace(move))
            moves.push_back(std::move(move));
        else if (inPlace)
            ++*inPlace;
    }
    return moves;
}

bool standsInPlace(const WindowMove& move)
{
    const LiveWindow& window = move.window;
    return window.tiling.satisfies(move.tiling) && window.state.satisfies(move.state)
        && axisInPlace(window.frame.x, window.frame.width, move.frame.x, move.frame.width, move.state.fillsHorizontally())
        && axisInPlace(window.frame.y, window.frame.height, move.frame.y, move.frame.height, move.state.fillsVertically());
}

std::vector<std::string> stackingOrder(const Workspace& workspace, const std::vector<LiveWindow>& live)
{
    MatchKeys keys;
    std::vector<std::pair<std::uint32_t, const LiveWindow*>> stacked;
    for (const auto& [index, position] : pairs(workspace, live, keys)) {
        if (const auto saved = workspace.windows[position].stacking)
            stacked.emplace_back(*saved, &live[index]);
    }
    std::stable_sort(stacked.begin(), stacked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> order;
    order.reserve(stacked.size());
    for (const auto& [saved, window] : stacked)
        order.push_back(window->id);
    return order;
}

bool inStackingOrder(const std::vector<std::string>& bottomToTop, const std::vector<LiveWindow>& live)
{
    std::unordered_map<std::string_view, std::optional<std::uint32_t>> placeOf;
    for (const LiveWindow& window : live)
        placeOf.emplace(window.id, window.stacking);
    std::optional<std::uint32_t> below;
    for (const std::string& id : bottomToTop) {
        const auto it = placeOf.find(id);
        if (it == placeOf.end() || !it->second || (below && *it->second <= *below))
            return false;
        below = it->second;
    }
    return true;
}

// Frames holding a NaN are never the same as anything, not even themselves, so a window whose
// frame could not be read sensibly is moved rather than taken as already in place. Infinite
// values of the same sign compare equal. No value is converted to an integer, so no input can
// overflow.
bool sameFrame(const Rect& a, const Rect& b)
{
    return wholePoint(a.minX()) == wholePoint(b.minX()) && wholePoint(a.minY()) == wholePoint(b.minY())
        && wholePoint(a.width) == wholePoint(b.width) && wholePoint(a.height) == wholePoint(b.height);
}

Rect clamp(const Rect& r, const Rect& into)
{
    const double width = std::min(r.width, into.width);
    const double height = std::min(r.height, into.height);
    const double x = std::min(std::max(r.minX(), into.minX()), into.maxX() - width);
    const double y = std::min(std::max(r.minY(), into.minY()), into.maxY() - height);
    return Rect{x, y, width, height};
}

namespace {

// Hands a batch of moves to the backend and continues with its report.
using Mover = std::function<void(const std::vector<WindowMove>&, MovesDone)>;
// Hands a stacking order to the backend and continues once it is done.
using Restacker = std::function<void(const std::vector<std::string>&, std::function<void()>)>;

// The apply, step by step, over any way of moving: the synchronous one answers at once, the
// asynchronous one from the caller's event loop. The state lives in a shared block so that the
// continuation outlives the call that started it.
void runApply(const Workspace& workspace, WindowBackend& backend, DesktopScope scope,
              const OnScreenProvider& onScreen, const DisplaysProvider& displays, const Mover& move,
              const Restacker& restack, ApplyReportDone done, const MovesSeen& seen)
{
    struct State {
        Workspace workspace;
        std::set<std::string> bundles;
        std::vector<DisplayInfo> connected;
        Mover move;
        Restacker restack;
        ApplyReportDone done;
        std::int64_t onOtherDesktops = 0;
    };
    auto state = std::make_shared<State>();
    state->workspace = workspace;
    // Only the current desktop takes part: windows stay on it, whatever desktop they were saved on.
    if (scope == DesktopScope::currentOnly)
        forgetDesktops(state->workspace.windows);
    state->bundles = bundleSet(workspace);
    state->connected = displays ? displays() : std::vector<DisplayInfo>{};
    state->move = [move, seen](const std::vector<WindowMove>& moves, MovesDone next) {
        if (seen && !moves.empty())
            seen(moves);
        move(moves, std::move(next));
    };
    state->restack = restack;
    state->done = std::move(done);

    // One batch of moves, then the saved stacking order where it is not kept (moves may raise
    // windows, so it is restored after any), then the report: what moved and was placed, and
    // what stood in place.
    const auto moveAndFinish = [state](const std::vector<LiveWindow>& windows, std::int64_t movedBefore) {
        std::size_t inPlace = 0;
        const std::vector<WindowMove> moves = plan(state->workspace, windows, state->connected, {}, &inPlace);
        std::vector<std::string> order = stackingOrder(state->workspace, windows);
        if (order.size() < 2 || (moves.empty() && movedBefore == 0 && inStackingOrder(order, windows)))
            order.clear();
        state->move(moves, [state, inPlace, movedBefore, order = std::move(order)](const MoveReport& moved) {
            const ApplyReport report{std::max(movedBefore, moved.moved), moved.notPlaced,
                                     static_cast<std::int64_t>(inPlace), state->onOtherDesktops,
                                     moved.windowSystemLost};
            if (order.empty() || moved.windowSystemLost)
                return state->done(report);
            state->restack(order, [state, report] { state->done(report); });
        });
    };

    const std::vector<LiveWindow> listing = backend.liveWindows(state->bundles);
    const std::optional<std::vector<OnScreenWindow>> onScreenNow =
        onScreen ? onScreen() : std::nullopt;

    // Without an on-screen list nothing can be told apart: every listed window takes part.
    if (!onScreenNow || onScreenNow->empty())
        return moveAndFinish(listing, 0);

    const std::vector<LiveWindow> visible = onCurrentDesktop(listing, *onScreenNow);
    std::unordered_set<std::string> visibleIds;
    for (const LiveWindow& window : visible)
        visibleIds.insert(window.id);
    std::set<std::string> offDesktopIds;
    for (const LiveWindow& window : listing) {
        if (visibleIds.count(window.id) == 0)
            offDesktopIds.insert(window.id);
    }
    // The windows the workspace would take from other desktops.
    std::vector<WindowMove> fromOtherDesktops;
    if (!offDesktopIds.empty()) {
        for (WindowMove& m : plan(state->workspace, listing, state->connected, offDesktopIds)) {
            if (visibleIds.count(m.window.id) == 0)
                fromOtherDesktops.push_back(std::move(m));
        }
    }
    // Windows saved with their desktop (or activity) go back to it rather than being gathered,
    // where the window system tells them apart.
    const std::size_t returning = scope == DesktopScope::acrossDesktops
        ? std::erase_if(fromOtherDesktops,
                        [](const WindowMove& m) {
                            return (m.state.desktop && m.window.state.desktop)
                                || (m.state.activity && m.window.state.activity);
                        })
        : 0;

    if (scope == DesktopScope::currentOnly) {
        state->onOtherDesktops = static_cast<std::int64_t>(fromOtherDesktops.size());
        return moveAndFinish(visible, 0);
    }
    if (offDesktopIds.empty() || (fromOtherDesktops.empty() && returning > 0))
        return moveAndFinish(listing, 0);

    // Off-desktop windows are first pulled onto the current desktop one point off their target:
    // the move that follows then always differs from where they stand, even for windows that were
    // already in place on their own desktop.
    for (WindowMove& m : fromOtherDesktops)
        m.frame = m.frame.offsetBy(1, 1);
    WindowBackend* backendPtr = &backend;
    state->move(fromOtherDesktops, [state, backendPtr, moveAndFinish](const MoveReport& pulled) {
        if (pulled.windowSystemLost)
            return state->done(ApplyReport{pulled.moved, pulled.notPlaced, 0, 0, true});
        // The earlier ids are no longer valid for moving: list again before the final pass.
        moveAndFinish(backendPtr->liveWindows(state->bundles), pulled.moved);
    });
}

} // namespace

ApplyReport apply(const Workspace& workspace, WindowBackend& backend, DesktopScope scope,
                  const OnScreenProvider& onScreen, const DisplaysProvider& displays, const MovesSeen& seen)
{
    ApplyReport report;
    runApply(workspace, backend, scope, onScreen, displays,
             [&backend](const std::vector<WindowMove>& moves, MovesDone done) { done(backend.setFrames(moves)); },
             [&backend](const std::vector<std::string>& order, std::function<void()> done) {
                 backend.restack(order);
                 done();
             },
             [&report](const ApplyReport& r) { report = r; }, seen);
    return report;
}

void applyAsync(const Workspace& workspace, WindowBackend& backend, DesktopScope scope,
                const OnScreenProvider& onScreen, const DisplaysProvider& displays, ApplyReportDone done,
                const MovesSeen& seen)
{
    runApply(workspace, backend, scope, onScreen, displays,
             [&backend](const std::vector<WindowMove>& moves, MovesDone next) {
                 backend.setFramesAsync(moves, std::move(next));
             },
             [&backend](const std::vector<std::string>& order, std::function<void()> next) {
                 backend.restackAsync(order, std::move(next));
             },
             std::move(done), seen);
}

} // namespace vantrel::core::WindowEngine
