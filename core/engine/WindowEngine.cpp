#include "core/engine/WindowEngine.h"

#include "core/records/DisplaySignature.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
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

struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& key) const
    {
        const std::size_t a = std::hash<std::string>{}(key.first);
        const std::size_t b = std::hash<std::string>{}(key.second);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

// The unclaimed entries of a workspace, indexed by application and by application and title, so
// that each live window finds its entry without scanning the whole list. Keys are canonical forms
// because texts compare by canonical equivalence.
class EntryIndex {
public:
    explicit EntryIndex(const std::vector<WindowEntry>& entries)
        : m_claimed(entries.size(), false)
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::string bundle = text::canonicalForm(entries[i].bundleID);
            m_byTitle[{bundle, text::canonicalForm(entries[i].title)}].positions.push_back(i);
            m_byBundle[std::move(bundle)].positions.push_back(i);
        }
    }

    // Claims the earliest unclaimed entry of `bundleID` titled `title`, else the earliest
    // unclaimed entry of `bundleID`; nothing when the application has none left.
    std::optional<std::size_t> claim(const std::string& bundleID, const std::string& title)
    {
        std::string bundle = text::canonicalForm(bundleID);
        auto group = m_byBundle.find(bundle);
        if (group == m_byBundle.end())
            return std::nullopt;

        std::optional<std::size_t> chosen;
        auto titled = m_byTitle.find({std::move(bundle), text::canonicalForm(title)});
        if (titled != m_byTitle.end())
            chosen = titled->second.first(m_claimed);
        if (!chosen)
            chosen = group->second.first(m_claimed);
        if (chosen)
            m_claimed[*chosen] = true;
        return chosen;
    }

private:
    std::vector<bool> m_claimed;
    std::unordered_map<std::string, UnclaimedQueue> m_byBundle;
    std::unordered_map<std::pair<std::string, std::string>, UnclaimedQueue, PairHash> m_byTitle;
};

// Rounded to the nearest whole number, halfway values away from zero.
double wholePoint(double value)
{
    return std::round(value);
}

std::set<std::string> bundleSet(const Workspace& workspace)
{
    std::set<std::string> bundles;
    for (const WindowEntry& entry : workspace.windows)
        bundles.insert(entry.bundleID);
    return bundles;
}

std::int64_t moveAll(WindowBackend& backend, const std::vector<WindowMove>& moves)
{
    return std::max<std::int64_t>(0, backend.setFrames(moves));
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
            window.frame.offsetBy(-best->frame.minX(), -best->frame.minY())});
    }
    return result;
}

std::vector<WindowMove> plan(const Workspace& workspace, const std::vector<LiveWindow>& live,
                             const std::vector<DisplayInfo>& displays,
                             const std::set<std::string>& alwaysMove)
{
    std::vector<WindowMove> moves;
    if (live.empty() || workspace.windows.empty())
        return moves;

    // When one uuid appears twice, the display listed first keeps it.
    std::unordered_map<std::string, const DisplayInfo*> displayByUuid;
    for (const DisplayInfo& display : displays)
        displayByUuid.emplace(text::canonicalForm(display.uuid), &display);

    const DisplayInfo* fallback = nullptr;
    if (!displays.empty()) {
        const auto main = std::find_if(displays.begin(), displays.end(),
                                       [](const DisplayInfo& d) { return d.isMain; });
        fallback = main != displays.end() ? &*main : &displays.front();
    }

    EntryIndex unclaimed(workspace.windows);
    for (const LiveWindow& window : live) {
        const std::optional<std::size_t> position = unclaimed.claim(window.bundleID, window.title);
        if (!position)
            continue;
        const WindowEntry& entry = workspace.windows[*position];

        const auto own = displayByUuid.find(text::canonicalForm(entry.displayUUID));
        const DisplayInfo* display = own != displayByUuid.end() ? own->second : fallback;
        if (!display)
            continue;

        Rect target = entry.relativeFrame.offsetBy(display->frame.minX(), display->frame.minY());
        if (own == displayByUuid.end())
            target = clamp(target, display->frame); // only windows moved off a missing display

        if (alwaysMove.count(window.id) != 0 || !sameFrame(window.frame, target))
            moves.push_back(WindowMove{window, target});
    }
    return moves;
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

std::int64_t apply(const Workspace& workspace, WindowBackend& backend, DesktopScope scope,
                   const OnScreenProvider& onScreen, const DisplaysProvider& displays)
{
    const std::set<std::string> bundles = bundleSet(workspace);
    const std::vector<DisplayInfo> connected = displays ? displays() : std::vector<DisplayInfo>{};
    const std::vector<LiveWindow> listing = backend.liveWindows(bundles);
    const std::optional<std::vector<OnScreenWindow>> onScreenNow =
        onScreen ? onScreen() : std::nullopt;

    // Without an on-screen list nothing can be told apart: every listed window takes part.
    if (!onScreenNow || onScreenNow->empty())
        return moveAll(backend, plan(workspace, listing, connected, {}));

    const std::vector<LiveWindow> visible = onCurrentDesktop(listing, *onScreenNow);
    if (scope == DesktopScope::currentOnly)
        return moveAll(backend, plan(workspace, visible, connected, {}));

    std::unordered_set<std::string> visibleIds;
    for (const LiveWindow& window : visible)
        visibleIds.insert(window.id);
    std::set<std::string> offDesktopIds;
    for (const LiveWindow& window : listing) {
        if (visibleIds.count(window.id) == 0)
            offDesktopIds.insert(window.id);
    }
    if (offDesktopIds.empty())
        return moveAll(backend, plan(workspace, listing, connected, {}));

    // Off-desktop windows are first pulled onto the current desktop one point off their target:
    // the move that follows then always differs from where they stand, even for windows that were
    // already in place on their own desktop.
    std::vector<WindowMove> pull;
    for (WindowMove& move : plan(workspace, listing, connected, offDesktopIds)) {
        if (visibleIds.count(move.window.id) != 0)
            continue;
        move.frame = move.frame.offsetBy(1, 1);
        pull.push_back(std::move(move));
    }
    const std::int64_t pulled = moveAll(backend, pull);

    // The earlier ids are no longer valid for moving: list again before the final pass.
    const std::vector<LiveWindow> fresh = backend.liveWindows(bundles);
    const std::int64_t placed = moveAll(backend, plan(workspace, fresh, connected, {}));
    return std::max(pulled, placed);
}

} // namespace vantrel::core::WindowEngine
