#include "platform/x11/MoveBatch.h"

#include <algorithm>
#include <cmath>

namespace vantrel::x11 {
namespace {

constexpr std::uint32_t sourcePager = 2; // EWMH source indication: a pager or similar tool
constexpr std::uint32_t removeState = 0;
constexpr std::uint32_t stateAdd = 1;
// A window whose decorations keep changing is asked again at most this often (the deadline
// bounds the time in any case).
constexpr int maxRequests = 16;

std::int32_t toCoordinate(double value)
{
    return static_cast<std::int32_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

std::uint32_t toExtent(double value)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 1L, 32767L));
}

bool sameSize(const core::Rect& a, const core::Rect& b)
{
    return a.width == b.width && a.height == b.height;
}

// Whether the window manager changed anything about the window between two readings.
bool sameStanding(const Placement& a, const Placement& b)
{
    return a.exists == b.exists && a.frame == b.frame && a.desktop == b.desktop && a.isMaximized == b.isMaximized
        && a.isFullscreen == b.isFullscreen && a.decorations == b.decorations && a.shadows == b.shadows
        && a.border == b.border;
}

} // namespace

MoveBatch::MoveBatch(Connection& connection, std::vector<Request> requests, std::optional<RootState> desktops)
    : connection_(connection)
    , desktops_(desktops.value_or(RootState{}))
    , desktopsKnown_(desktops.has_value())
{
    items_.reserve(requests.size());
    for (const Request& request : requests) {
        // One window asked twice in a batch takes the later target.
        if (const auto it = byWindow_.find(request.window); it != byWindow_.end()) {
            items_[it->second].request = request;
            continue;
        }
        byWindow_.emplace(request.window, items_.size());
        Item item;
        item.request = request;
        items_.push_back(item);
    }
}

MoveBatch::~MoveBatch()
{
    if (watching_) {
        // Stop the events this batch asked for (unless another part still watches the window).
        for (const Item& item : items_)
            connection_.unwatchWindow(item.request.window);
        if (connection_.isOpen())
            connection_.flush();
    }
}

void MoveBatch::start()
{
    if (items_.empty() || !connection_.isOpen())
        return;
    // Watch first, then read: a change that happens after the reading is then always reported.
    // A window known from the listing a moment ago is not read again; a change since then shows
    // when it settles, off its target, and it gets its one more request.
    std::vector<xcb_window_t> unknown;
    for (const Item& item : items_) {
        connection_.watchWindow(item.request.window);
        if (!item.request.known)
            unknown.push_back(item.request.window);
    }
    watching_ = true;
    if (!desktopsKnown_)
        desktops_ = readDesktopState(connection_);
    const std::vector<Placement> read = readPlacements(connection_, unknown);
    std::vector<Placement> placements;
    placements.reserve(items_.size());
    for (std::size_t i = 0, next = 0; i < items_.size(); ++i)
        placements.push_back(items_[i].request.known ? *items_[i].request.known : read[next++]);

    const auto now = Clock::now();
    bool anyReleased = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        const Placement& p = placements[i];
        item.lastRead = item.lastChange = now;
        item.seen = p;
        if (!p.exists)
            continue; // vanished: nothing is sent, and it is not counted
        ++pending_;
        item.before = item.lastFrame = p.frame;
        item.beforePlacement = p;
        // A window goes to the desktop its request names, where that desktop exists; otherwise
        // a window of a desktop not shown now comes to the current one (a workspace shown on
        // another monitor is left where it is).
        const auto wanted = item.request.state.desktop;
        if (wanted && desktops_.hasDesktop(*wanted))
            item.desktop = wanted;
        else if (!desktops_.isShown(p.desktop))
            item.desktop = desktops_.currentDesktop;
        if (item.desktop && item.desktop != p.desktop)
            connection_.sendRootMessage(item.request.window, Atom::netWmDesktop, {*item.desktop, sourcePager, 0, 0, 0});
        if (p.isMaximized || p.isFullscreen) {
            release(item, p, now);
            anyReleased = true;
        } else {
            item.phase = Phase::moving;
            send(item, p);
        }
    }
    ownDeadline_ = now + baseWait + perMoveWait * static_cast<int>(pending_) + (anyReleased ? baseWait : Clock::duration{});
    lastProgress_ = now;
    connection_.flush();
}

// Window managers ignore moves of a maximised or fullscreen window: it is released first, and
// moved once its own geometry and decorations are back.
void MoveBatch::release(Item& item, const Placement& p, Clock::time_point now)
{
    if (p.isMaximized)
        connection_.sendRootMessage(item.request.window, Atom::netWmState,
                                   {removeState, connection_.atom(Atom::netWmStateMaximizedVert),
                                    connection_.atom(Atom::netWmStateMaximizedHorz), sourcePager, 0});
    if (p.isFullscreen)
        connection_.sendRootMessage(item.request.window, Atom::netWmState,
                                   {removeState, connection_.atom(Atom::netWmStateFullscreen), 0, sourcePager, 0});
    item.phase = Phase::releasing;
    item.released = true;
    item.releaseSent = now;
    item.stateCleared.reset();
    item.before = p.frame;
}

void MoveBatch::notice(const xcb_generic_event_t& event)
{
    xcb_window_t window = 0;
    switch (event.response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY:
        window = reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
        break;
    case XCB_PROPERTY_NOTIFY:
        window = reinterpret_cast<const xcb_property_notify_event_t&>(event).window;
        break;
    case XCB_MAP_NOTIFY:
        window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
        break;
    case XCB_UNMAP_NOTIFY:
        window = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        break;
    case XCB_DESTROY_NOTIFY:
        window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        break;
    default:
        return;
    }
    if (const auto it = byWindow_.find(window); it != byWindow_.end())
        items_[it->second].dirty = true;
}

MoveBatch::Clock::time_point MoveBatch::deadline() const
{
    return std::min(std::max(ownDeadline_, lastProgress_ + progressWait), ownDeadline_ + lateWait);
}

MoveBatch::Clock::duration MoveBatch::restFor(const Item& item) const
{
    return item.released ? item.quiet : Clock::duration{restTime};
}

bool MoveBatch::due(const Item& item, Clock::time_point now, bool news) const
{
    const bool timerDue = now >= deadline() || (item.phase == Phase::moving && now >= item.lastChange + restFor(item))
        || (item.stateCleared && now >= *item.stateCleared + releaseGrace);
    const bool polled = now >= item.lastRead + pollInterval;
    const bool isLast = lastSent_ && &item == &items_[*lastSent_];
    // Without news of the window asked last, only it is polled: reading every window while the
    // manager is still busy with them would only slow it down.
    return timerDue || (news ? item.dirty || polled : isLast && (item.dirty || polled));
}

MoveBatch::Clock::time_point MoveBatch::nextWakeup() const
{
    if (finished())
        return Clock::time_point::max();
    Clock::time_point next = deadline();
    for (const Item& item : items_) {
        if (item.phase == Phase::done)
            continue;
        next = std::min(next, item.lastRead + pollInterval);
        if (item.phase == Phase::moving)
            next = std::min(next, item.lastChange + restFor(item));
        if (item.phase == Phase::releasing && item.stateCleared)
            next = std::min(next, *item.stateCleared + releaseGrace);
    }
    return next;
}

void MoveBatch::advance()
{
    if (finished())
        return;
    const auto now = Clock::now();
    // Window managers carry out the requests in the order they came: while the window asked last
    // has no news, the others' news is read together with it later, in one round (a hundred
    // windows would otherwise cost a hundred rounds). Timers still read a window when due.
    const bool news = !lastSent_ || items_[*lastSent_].phase == Phase::done || items_[*lastSent_].dirty;
    std::vector<std::size_t> reading;
    std::vector<xcb_window_t> windows;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].phase != Phase::done && due(items_[i], now, news)) {
            reading.push_back(i);
            windows.push_back(items_[i].request.window);
        }
    }
    if (reading.empty())
        return;
    const std::vector<Placement> placements = readPlacements(connection_, windows);
    for (std::size_t k = 0; k < reading.size(); ++k) {
        Item& item = items_[reading[k]];
        item.dirty = false;
        item.lastRead = now;
        if (!item.seen || !sameStanding(*item.seen, placements[k]))
            lastProgress_ = now;
        item.seen = placements[k];
        step(item, placements[k], now);
    }
    // Past the deadline (the manager's progress taken into account), what has not landed is
    // not counted.
    if (Clock::now() >= deadline()) {
        for (std::size_t k = 0; k < reading.size(); ++k) {
            if (items_[reading[k]].phase != Phase::done)
                finish(items_[reading[k]], placements[k]);
        }
    }
    connection_.flush();
}

void MoveBatch::step(Item& item, const Placement& p, Clock::time_point now)
{
    if (!p.exists) {
        item.phase = Phase::done;
        --pending_;
        return;
    }
    if (p.frame != item.lastFrame) {
        item.lastFrame = p.frame;
        item.lastChange = now;
    }

    if (item.phase == Phase::stating) {
        // The state is the manager's to carry out: settle once it shows and the frame rests.
        if (inTargetState(item, p) && onItsDesktop(item, p) && now >= item.lastChange + restTime)
            finish(item, p);
        return;
    }

    if (item.phase == Phase::releasing) {
        if (p.isMaximized || p.isFullscreen)
            return;
        if (!item.stateCleared) {
            item.stateCleared = now;
            item.quiet = std::clamp<Clock::duration>(2 * (now - item.releaseSent), extentsQuiet, maxExtentsQuiet);
        }
        // The state is cleared before the geometry is restored: wait for the restored size.
        if (sameSize(p.frame, item.before) && now < *item.stateCleared + releaseGrace)
            return;
        item.phase = Phase::moving;
        item.lastChange = now;
        send(item, p);
        return;
    }

    // Decorations, shadows or border changed since the request was computed: ask again against
    // the new ones (GTK grows its shadows in steps after leaving the maximised state).
    if (p.decorations != item.decorations || p.shadows != item.shadows || p.border != item.border) {
        if (item.requestsSent < maxRequests) {
            item.lastChange = now;
            send(item, p);
            return;
        }
    }
    if (p.isMaximized || p.isFullscreen) {
        // Maximised or made fullscreen after it was read (the listing the moves come from): the
        // move was ignored; release it as at the start.
        if (!item.released) {
            release(item, p, now);
            ownDeadline_ = std::max(ownDeadline_, now + baseWait);
        }
        return;
    }

    if (landedAt(item, p) && onItsDesktop(item, p)) {
        // A released window keeps changing its extents for a while: settle only when they rest.
        if (item.released && now < item.lastChange + item.quiet)
            return;
        if (!inTargetState(item, p)) {
            addState(item, now);
            return;
        }
        finish(item, p);
        return;
    }
    const bool movedAway = p.frame != item.before;
    if (movedAway && now >= item.lastChange + restFor(item)) {
        // At rest off its target (the manager adjusted it, a size hint arrived late): one more
        // request, then it stays as it is.
        if (!item.retried) {
            item.retried = true;
            item.lastChange = now;
            send(item, p);
            return;
        }
        finish(item, p);
    }
}

void MoveBatch::finish(Item& item, const Placement& p)
{
    item.phase = Phase::done;
    --pending_;
    const Placement& b = item.beforePlacement;
    item.moved = p.exists
        && (p.frame != item.before || p.desktop != b.desktop || p.maximizedHorizontally != b.maximizedHorizontally
            || p.maximizedVertically != b.maximizedVertically || p.isFullscreen != b.isFullscreen);
    item.placed = p.exists && landedAt(item, p) && onItsDesktop(item, p) && inTargetState(item, p);
}

// Maximised or fullscreen as the request asks, once the window stands at its frame; the batch
// waits for the manager to carry it out.
void MoveBatch::addState(Item& item, Clock::time_point now)
{
    const core::WindowState& want = item.request.state;
    const bool horizontally = want.maximizedHorizontally.value_or(false);
    const bool vertically = want.maximizedVertically.value_or(false);
    if (horizontally || vertically)
        connection_.sendRootMessage(
            item.request.window, Atom::netWmState,
            {stateAdd, connection_.atom(horizontally ? Atom::netWmStateMaximizedHorz : Atom::netWmStateMaximizedVert),
             horizontally && vertically ? connection_.atom(Atom::netWmStateMaximizedVert) : 0, sourcePager, 0});
    if (want.fullscreen.value_or(false))
        connection_.sendRootMessage(item.request.window, Atom::netWmState,
                                   {stateAdd, connection_.atom(Atom::netWmStateFullscreen), 0, sourcePager, 0});
    item.phase = Phase::stating;
    item.lastChange = now;
    ownDeadline_ = std::max(ownDeadline_, now + baseWait);
}

// At its frame along the axes the window does not fill; where it fills one, the manager decides.
bool MoveBatch::landedAt(const Item& item, const Placement& p) const
{
    const core::Rect& target = item.placeAt.value_or(item.request.target);
    const core::WindowState& want = item.request.state;
    const bool fillsX = want.fillsHorizontally() && (p.maximizedHorizontally || p.isFullscreen);
    const bool fillsY = want.fillsVertically() && (p.maximizedVertically || p.isFullscreen);
    core::Rect frame = p.frame;
    if (fillsX) {
        frame.x = target.x;
        frame.width = target.width;
    }
    if (fillsY) {
        frame.y = target.y;
        frame.height = target.height;
    }
    return landed(frame, target, p.steps);
}

bool MoveBatch::inTargetState(const Item& item, const Placement& p) const
{
    const core::WindowState& want = item.request.state;
    return p.maximizedHorizontally == want.maximizedHorizontally.value_or(false)
        && p.maximizedVertically == want.maximizedVertically.value_or(false)
        && p.isFullscreen == want.fullscreen.value_or(false);
}

void MoveBatch::send(Item& item, const Placement& p)
{
    constexpr std::uint32_t northWest = XCB_GRAVITY_NORTH_WEST;
    constexpr std::uint32_t allFields = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
    if (!item.placeAt)
        item.placeAt = item.request.state.restoredFrameIn(item.request.target, p.frame);
    const core::Rect request = moveRequestGeometry(*item.placeAt, p.decorations, p.shadows, p.border);
    connection_.sendRootMessage(item.request.window, Atom::netMoveresizeWindow,
                               {northWest | allFields | (sourcePager << 12),
                                static_cast<std::uint32_t>(toCoordinate(request.x)),
                                static_cast<std::uint32_t>(toCoordinate(request.y)), toExtent(request.width),
                                toExtent(request.height)});
    item.decorations = p.decorations;
    item.shadows = p.shadows;
    item.border = p.border;
    ++item.requestsSent;
    lastSent_ = static_cast<std::size_t>(&item - items_.data());
}

bool MoveBatch::onItsDesktop(const Item& item, const Placement& p) const
{
    return item.desktop && item.desktop != desktops_.currentDesktop ? p.desktop == item.desktop
                                                                      : desktops_.isShown(p.desktop);
}

core::MoveReport MoveBatch::report() const
{
    core::MoveReport report;
    for (const Item& item : items_) {
        // A window still under way when the connection broke counts by where it was last seen.
        const bool moved = item.phase == Phase::done
            ? item.moved
            : item.seen && item.seen->exists && item.seen->frame != item.before;
        report.moved += moved ? 1 : 0;
        report.notPlaced += item.placed ? 0 : 1;
    }
    report.windowSystemLost = !connection_.isOpen();
    return report;
}

} // namespace vantrel::x11
