/*
 * Reads what the window manager publishes on the root window and on client windows, and converts
 * between the rectangle X reports for a client and the frame the user sees. Each batch reader
 * sends the requests for every window first and only then collects the replies, so a batch costs
 * one round trip whatever its size. A window that vanished in between gives missing replies and is
 * left with exists false. Small decoders turn raw property replies into text, 32-bit lists or
 * extents, and yield empty results for absent or wrongly formatted properties, so callers treat
 * "missing" and "empty" alike. outerFrame is shared by listing and placement reading,
 * moveRequestGeometry undoes it for a move request, and landed compares a re-read frame with the
 * frame that was asked for.
 */
#include "platform/x11/ClientWindows.h"

#include "core/common/WindowState.h"
#include "platform/x11/TextProperty.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vantrel::x11 {
namespace {

constexpr std::uint32_t resizeIncrementsFlag = 1u << 6; // PResizeInc of WM_NORMAL_HINTS

// The properties read for every client, in request order.
enum Property : std::size_t {
    wmClass,
    netWmPid,
    gtkApplicationId,
    kdeDesktopFile,
    netWmWindowType,
    wmTransientFor,
    netWmState,
    netWmName,
    wmName,
    netFrameExtents,
    gtkFrameExtents,
    netWmDesktop,
    // Not a property but the count of them; it sizes the per-window cookie and reply arrays, so it
    // must stay last.
    propertyCount,
};

struct PropertyRequest {
    Property property;
    std::uint32_t longLength; // in 32-bit units
};

// Core ICCCM properties have fixed predefined atoms; the rest come from the connection's interned
// table, where a failed intern is XCB_ATOM_NONE. propertyCount falls through to NONE.
xcb_atom_t propertyAtom(const Connection& c, Property p)
{
    switch (p) {
    case wmClass: return XCB_ATOM_WM_CLASS;
    case netWmPid: return c.atom(Atom::netWmPid);
    case gtkApplicationId: return c.atom(Atom::gtkApplicationId);
    case kdeDesktopFile: return c.atom(Atom::kdeNetWmDesktopFile);
    case netWmWindowType: return c.atom(Atom::netWmWindowType);
    case wmTransientFor: return XCB_ATOM_WM_TRANSIENT_FOR;
    case netWmState: return c.atom(Atom::netWmState);
    case netWmName: return c.atom(Atom::netWmName);
    case wmName: return XCB_ATOM_WM_NAME;
    case netFrameExtents: return c.atom(Atom::netFrameExtents);
    case gtkFrameExtents: return c.atom(Atom::gtkFrameExtents);
    case netWmDesktop: return c.atom(Atom::netWmDesktop);
    case propertyCount: break;
    }
    return XCB_ATOM_NONE;
}

// The most asked of the server per property, in 32-bit units; a longer value is cut to this
// length. Titles get 1024 units, 4096 bytes; pid, transient-for, desktop and the four frame
// extents fit in the default 4.
std::uint32_t propertyLength(Property p)
{
    switch (p) {
    case netWmName:
    case wmName: return 1024; // 4 KiB of title
    case wmClass:
    case gtkApplicationId:
    case kdeDesktopFile: return 256;
    case netWmWindowType:
    case netWmState: return 64;
    default: return 4;
    }
}

// Only 8-bit data is viewed; a null reply or a 16- or 32-bit format gives an empty view. The view
// points into the reply, so it must not outlive it.
std::string_view bytesOf(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply))};
}

// xcb_get_property_value_length counts bytes here, so dividing by 4 gives the element count: 16
// bytes become 4 values. A null reply or any format other than 32 gives an empty vector.
std::vector<std::uint32_t> cardinalsOf(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {data, data + xcb_get_property_value_length(reply) / 4};
}

// Decodes by the reply's actual type: STRING as Latin-1, COMPOUND_TEXT through the connection's
// converter, anything else (UTF8_STRING included) as UTF-8 after sanitizing.
std::string textOf(const Connection& c, const xcb_get_property_reply_t* reply)
{
    std::string_view bytes = bytesOf(reply);
    // Some clients count a terminating NUL into the property.
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    // From here reply is non-null, since bytesOf only returns bytes for a real reply, so reading
    // reply->type is valid.
    if (bytes.empty())
        return {};
    if (reply->type == XCB_ATOM_STRING)
        return TextProperty::latin1ToUtf8(bytes);
    if (reply->type == c.atom(Atom::compoundText))
        return TextProperty::sanitizeUtf8(c.compoundTextToUtf8(bytes));
    return TextProperty::sanitizeUtf8(bytes);
}

// An absent or short property (fewer than four values) gives all-zero extents; values are taken as
// left, right, top, bottom.
Extents extentsOf(const xcb_get_property_reply_t* reply)
{
    const auto v = cardinalsOf(reply);
    if (v.size() < 4)
        return {};
    // Values are CARDINALs; a negative value written by a confused client reads as huge.
    const auto value = [](std::uint32_t x) { return x > 0xFFFF ? 0.0 : static_cast<double>(x); };
    // For example, a client that wrote -2 stores 0xFFFFFFFE, which is above 0xFFFF and becomes 0
    // here.
    return {value(v[0]), value(v[1]), value(v[2]), value(v[3])};
}

bool contains(const std::vector<std::uint32_t>& list, xcb_atom_t atom)
{
    return std::find(list.begin(), list.end(), atom) != list.end();
}

// NORMAL, or no recognised type on a window that is not transient for another.
bool isNormalWindow(const Connection& c, const std::vector<std::uint32_t>& types, bool transient)
{
    // Only types in this list can decide; any other atom in _NET_WM_WINDOW_TYPE is skipped.
    static constexpr std::array knownTypes = {
        Atom::netWmWindowTypeNormal,      Atom::netWmWindowTypeDesktop,
        Atom::netWmWindowTypeDock,        Atom::netWmWindowTypeToolbar,
        Atom::netWmWindowTypeMenu,        Atom::netWmWindowTypeUtility,
        Atom::netWmWindowTypeSplash,      Atom::netWmWindowTypeDialog,
        Atom::netWmWindowTypeDropdownMenu, Atom::netWmWindowTypePopupMenu,
        Atom::netWmWindowTypeTooltip,     Atom::netWmWindowTypeNotification,
        Atom::netWmWindowTypeCombo,       Atom::netWmWindowTypeDnd,
    };
    // The first type the reader understands decides; vendor types before it are skipped.
    for (const std::uint32_t type : types) {
        for (const Atom known : knownTypes) {
            // An atom whose intern failed is NONE; this keeps a NONE in the client's list from
            // matching it. For the list [vendor type, DIALOG, NORMAL], DIALOG is the first known
            // type and the window is not normal.
            if (type == c.atom(known) && type != XCB_ATOM_NONE)
                return known == Atom::netWmWindowTypeNormal;
        }
    }
    // No recognised type at all: normal unless WM_TRANSIENT_FOR has a value.
    return !transient;
}

} // namespace

// Moves the origin out by the border and grows the size by it on both sides: origin (100, 50), 640
// by 480, border 1 gives (99, 49, 642, 482).
core::Rect clientWithBorder(double originX, double originY, double width, double height, double border)
{
    return {originX - border, originY - border, width + 2 * border, height + 2 * border};
}

// Continuing the example with decorations left 4, right 4, top 24, bottom 4 and no shadows: (99,
// 49, 642, 482) becomes (95, 25, 650, 510). Shadows work the other way, moving the frame inward.
core::Rect outerFrame(const core::Rect& clientInRoot, const Extents& decorations, const Extents& shadows)
{
    return {
        clientInRoot.x - decorations.left + shadows.left,
        clientInRoot.y - decorations.top + shadows.top,
        clientInRoot.width + decorations.left + decorations.right - shadows.left - shadows.right,
        clientInRoot.height + decorations.top + decorations.bottom - shadows.top - shadows.bottom,
    };
}

// x and y subtract only the shadows, naming the corner of the window manager's frame; width and
// height drop decorations and both borders and add the shadows back. The frame (95, 25, 650, 510)
// with the decorations above and border 1 gives (95, 25, 640, 480).
core::Rect moveRequestGeometry(const core::Rect& frame, const Extents& decorations, const Extents& shadows,
                               double border)
{
    return {
        frame.x - shadows.left,
        frame.y - shadows.top,
        frame.width - decorations.left - decorations.right + shadows.left + shadows.right - 2 * border,
        frame.height - decorations.top - decorations.bottom + shadows.top + shadows.bottom - 2 * border,
    };
}

// Both sides are rounded before comparing, so fractional frames still match. Position must agree
// exactly; size may differ by less than the step, and never less than 1 point.
bool landed(const core::Rect& frame, const core::Rect& target, const SizeSteps& steps)
{
    const auto whole = [](double v) { return std::round(v); };
    const auto within = [&](double a, double b, double step) {
        // For a width step of 9 and a target of 800, a frame 796 wide counts (difference 4), one
        // 809 wide does not (difference 9 is not below 9).
        return std::abs(whole(a) - whole(b)) < std::max(1.0, step);
    };
    return whole(frame.x) == whole(target.x) && whole(frame.y) == whole(target.y)
        && within(frame.width, target.width, steps.width) && within(frame.height, target.height, steps.height);
}

// Steps stay at 1 by 1 unless the hints are at least 11 words long and the increments flag is set.
static SizeSteps sizeStepsOf(const xcb_get_property_reply_t* reply)
{
    const auto v = cardinalsOf(reply);
    SizeSteps steps;
    // flags, 4 obsolete, min, max, then the increments.
    if (v.size() >= 11 && (v[0] & resizeIncrementsFlag) != 0) {
        // A zero increment or one above 0xFFFF is read as 1 point, so a bogus hint cannot widen
        // landed's tolerance.
        const auto step = [](std::uint32_t x) { return x == 0 || x > 0xFFFF ? 1.0 : static_cast<double>(x); };
        steps = {step(v[9]), step(v[10])};
    }
    return steps;
}

// All requests go out before any reply is awaited, so several properties cost one round trip. Each
// is asked with any type and up to 65536 units; the result has one vector per property, in the
// given order, empty when the property is absent, not 32-bit, or failed.
std::vector<std::vector<std::uint32_t>> readCardinals(Connection& connection, xcb_window_t window,
                                                      const std::vector<xcb_atom_t>& properties)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(properties.size());
    for (const xcb_atom_t property : properties)
        cookies.push_back(xcb_get_property(connection.raw(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16));
    std::vector<std::vector<std::uint32_t>> values;
    values.reserve(cookies.size());
    for (const xcb_get_property_cookie_t cookie : cookies)
        values.push_back(cardinalsOf(connection.collect<xcb_get_property_reply_t>(cookie).get()));
    return values;
}

std::vector<std::uint32_t> readCardinals(Connection& connection, xcb_window_t window, xcb_atom_t property)
{
    // The batch asked for exactly one property, so front() is its only entry.
    return std::move(readCardinals(connection, window, std::vector<xcb_atom_t>{property}).front());
}

namespace {

// All root requests are sent before any is collected: one round trip. The client list and stacking
// order are only requested when withClients is set.
RootState readRoot(Connection& connection, bool withClients)
{
    xcb_connection_t* c = connection.raw();
    std::optional<xcb_get_property_cookie_t> clientsCookie;
    std::optional<xcb_get_property_cookie_t> stackingCookie;
    if (withClients) {
        clientsCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netClientList),
                                         XCB_ATOM_WINDOW, 0, 1u << 16);
        stackingCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netClientListStacking),
                                          XCB_ATOM_WINDOW, 0, 1u << 16);
    }
    const auto desktopCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netCurrentDesktop),
                                                XCB_ATOM_CARDINAL, 0, 1);
    const auto viewportCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netDesktopViewport),
                                                 XCB_ATOM_CARDINAL, 0, 2 * 64);
    const auto countCookie = xcb_get_property(c, 0, connection.root(), connection.atom(Atom::netNumberOfDesktops),
                                              XCB_ATOM_CARDINAL, 0, 1);
    RootState state;
    if (clientsCookie) {
        const auto clients = connection.collect<xcb_get_property_reply_t>(*clientsCookie);
        // A missing reply or type NONE means the manager keeps no client list: clients stays
        // nullopt, unlike an existing but empty list.
        if (clients && clients->type != XCB_ATOM_NONE)
            state.clients = cardinalsOf(clients.get());
        // Collected only in this branch, since its cookie exists only when clients were requested.
        state.stacking = cardinalsOf(connection.collect<xcb_get_property_reply_t>(*stackingCookie).get());
    }
    const auto desktop = cardinalsOf(connection.collect<xcb_get_property_reply_t>(desktopCookie).get());
    if (!desktop.empty())
        state.currentDesktop = desktop.front();
    state.viewports = cardinalsOf(connection.collect<xcb_get_property_reply_t>(viewportCookie).get());
    const auto count = cardinalsOf(connection.collect<xcb_get_property_reply_t>(countCookie).get());
    if (!count.empty())
        state.desktopCount = count.front();
    return state;
}

} // namespace

RootState readRootState(Connection& connection)
{
    return readRoot(connection, true);
}

RootState readDesktopState(Connection& connection)
{
    return readRoot(connection, false);
}

std::vector<xcb_window_t> readStacking(Connection& connection)
{
    return readCardinals(connection, connection.root(), connection.atom(Atom::netClientListStacking));
}

bool RootState::hasDesktop(std::uint32_t desktop) const
{
    // With desktopCount 4, desktop 3 is accepted and 4 refused; without a count every desktop is
    // accepted.
    return desktop == core::WindowState::allDesktops || !desktopCount || desktop < *desktopCount;
}

bool RootState::isShown(std::optional<std::uint32_t> desktop) const
{
    // Without a current desktop or a window desktop nothing is known, so the window is taken as
    // shown.
    if (!currentDesktop || !desktop || *desktop == *currentDesktop || *desktop == core::WindowState::allDesktops)
        return true;
    const auto viewportOf = [&](std::uint32_t d) -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
        // Widening to size_t keeps 2 * d + 1 from wrapping for large d such as 0xFFFFFFFE, which
        // would otherwise pass the bound.
        if (2 * static_cast<std::size_t>(d) + 1 >= viewports.size())
            return std::nullopt;
        return std::pair{viewports[2 * d], viewports[2 * d + 1]};
    };
    const auto own = viewportOf(*desktop);
    const auto current = viewportOf(*currentDesktop);
    // A desktop whose viewport or the current one's is unknown counts as hidden. With viewports
    // [0, 0, 1920, 0], current desktop 0 and a window on desktop 1, (1920, 0) differs from (0, 0),
    // so it is shown; if both were (0, 0) it would be hidden.
    return own && current && *own != *current;
}

std::vector<ClientWindow> readClientWindows(Connection& connection, const std::vector<xcb_window_t>& windows)
{
    xcb_connection_t* c = connection.raw();
    // One window's pending requests; properties is indexed by Property.
    struct Cookies {
        std::array<xcb_get_property_cookie_t, propertyCount> properties;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_window_attributes_cookie_t attributes;
    };

    // Send everything first …
    std::vector<Cookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        for (std::size_t p = 0; p < propertyCount; ++p) {
            const auto property = static_cast<Property>(p);
            // Asked with any type so textOf can decode titles and ids by the type the client
            // actually used.
            cookies[i].properties[p] = xcb_get_property(c, 0, windows[i], propertyAtom(connection, property),
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, propertyLength(property));
        }
        cookies[i].geometry = xcb_get_geometry(c, windows[i]);
        // Translating (0, 0) to root coordinates gives the client's origin on screen; geometry's
        // own x, y are relative to its parent, which may be a window manager frame.
        cookies[i].origin = xcb_translate_coordinates(c, windows[i], connection.root(), 0, 0);
        cookies[i].attributes = xcb_get_window_attributes(c, windows[i]);
    }

    // … then collect. Errors (windows that vanished meanwhile) are absorbed.
    std::vector<ClientWindow> result(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        ClientWindow& w = result[i];
        w.window = windows[i];
        std::array<Reply<xcb_get_property_reply_t>, propertyCount> props;
        // Every reply of this window is collected before the existence check below, so none of its
        // cookies is left unclaimed.
        for (std::size_t p = 0; p < propertyCount; ++p)
            props[p] = connection.collect<xcb_get_property_reply_t>(cookies[i].properties[p]);
        const auto geometry = connection.collect<xcb_get_geometry_reply_t>(cookies[i].geometry);
        const auto origin = connection.collect<xcb_translate_coordinates_reply_t>(cookies[i].origin);
        const auto attributes = connection.collect<xcb_get_window_attributes_reply_t>(cookies[i].attributes);
        // Missing geometry, origin or attributes means the window is gone: the entry keeps its id,
        // with exists false and everything else at defaults.
        if (!geometry || !origin || !attributes)
            continue;
        w.exists = true;

        if (const auto pid = cardinalsOf(props[netWmPid].get()); !pid.empty())
            w.pid = static_cast<std::int32_t>(pid.front());

        const std::string_view classBytes = bytesOf(props[wmClass].get());
        // WM_CLASS holds instance, NUL, class, NUL; the class is the text between the first and
        // the next NUL, so "xterm\0XTerm\0" gives "XTerm". Without any NUL, wmClass stays empty.
        if (const auto split = classBytes.find('\0'); split != std::string_view::npos) {
            std::string_view cls = classBytes.substr(split + 1);
            if (const auto end = cls.find('\0'); end != std::string_view::npos)
                cls = cls.substr(0, end);
            w.wmClass = TextProperty::latin1ToUtf8(cls);
        }
        if (auto id = textOf(connection, props[gtkApplicationId].get()); !id.empty())
            w.applicationId = std::move(id);
        else if (auto file = textOf(connection, props[kdeDesktopFile].get()); !file.empty())
            w.applicationId = std::move(file);
        else
            w.applicationId = w.wmClass;

        w.title = textOf(connection, props[netWmName].get());
        if (w.title.empty())
            w.title = textOf(connection, props[wmName].get());

        // Any 32-bit value, whatever window it names, marks the window transient.
        const bool transient = !cardinalsOf(props[wmTransientFor].get()).empty();
        w.isNormal = isNormalWindow(connection, cardinalsOf(props[netWmWindowType].get()), transient);

        const auto state = cardinalsOf(props[netWmState].get());
        w.isHidden = contains(state, connection.atom(Atom::netWmStateHidden));
        w.maximizedVertically = contains(state, connection.atom(Atom::netWmStateMaximizedVert));
        w.maximizedHorizontally = contains(state, connection.atom(Atom::netWmStateMaximizedHorz));
        w.isMaximized = w.maximizedVertically || w.maximizedHorizontally;
        w.isFullscreen = contains(state, connection.atom(Atom::netWmStateFullscreen));
        // Viewable means mapped with every ancestor mapped, so a window of a desktop the manager
        // has unmapped is not viewable.
        w.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (const auto desktop = cardinalsOf(props[netWmDesktop].get()); !desktop.empty())
            w.desktop = desktop.front();

        w.decorations = extentsOf(props[netFrameExtents].get());
        w.shadows = extentsOf(props[gtkFrameExtents].get());
        w.border = geometry->border_width;
        // The same computation as readPlacements, so a listed frame and a re-read frame of an
        // unmoved window compare equal.
        w.frame = outerFrame(clientWithBorder(origin->dst_x, origin->dst_y, geometry->width, geometry->height, w.border),
                             w.decorations, w.shadows);
    }
    return result;
}

} // namespace vantrel::x11

namespace vantrel::x11 {

// steps stay 1 by 1, so landed on this placement demands every size within 1 point.
Placement placementOf(const ClientWindow& w)
{
    return {.exists = w.exists, .frame = w.frame, .desktop = w.desktop, .isMaximized = w.isMaximized,
            .maximizedHorizontally = w.maximizedHorizontally, .maximizedVertically = w.maximizedVertically,
            .isFullscreen = w.isFullscreen, .decorations = w.decorations, .shadows = w.shadows, .border = w.border,
            .steps = {}};
}

// Requests are typed narrowly (CARDINAL, ATOM, WM_SIZE_HINTS) and sized to the expected values; a
// property of another type comes back with no value and so reads as absent. The 18 words of hints
// are the full WM_SIZE_HINTS.
std::vector<Placement> readPlacements(Connection& connection, const std::vector<xcb_window_t>& windows)
{
    xcb_connection_t* c = connection.raw();
    struct Cookies {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t desktop;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t decorations;
        xcb_get_property_cookie_t shadows;
        xcb_get_property_cookie_t hints;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t w : windows) {
        cookies.push_back({xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, connection.root(), 0, 0),
                           xcb_get_property(c, 0, w, connection.atom(Atom::netWmDesktop), XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(c, 0, w, connection.atom(Atom::netWmState), XCB_ATOM_ATOM, 0, 64),
                           xcb_get_property(c, 0, w, connection.atom(Atom::netFrameExtents), XCB_ATOM_CARDINAL, 0, 4),
                           xcb_get_property(c, 0, w, connection.atom(Atom::gtkFrameExtents), XCB_ATOM_CARDINAL, 0, 4),
                           xcb_get_property(c, 0, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18)});
    }
    std::vector<Placement> result(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto geometry = connection.collect<xcb_get_geometry_reply_t>(cookies[i].geometry);
        const auto origin = connection.collect<xcb_translate_coordinates_reply_t>(cookies[i].origin);
        const auto desktop = cardinalsOf(connection.collect<xcb_get_property_reply_t>(cookies[i].desktop).get());
        const auto state = cardinalsOf(connection.collect<xcb_get_property_reply_t>(cookies[i].state).get());
        const auto decorations = connection.collect<xcb_get_property_reply_t>(cookies[i].decorations);
        const auto shadows = connection.collect<xcb_get_property_reply_t>(cookies[i].shadows);
        const auto hints = connection.collect<xcb_get_property_reply_t>(cookies[i].hints);
        // Only geometry and origin are needed here; window attributes are not read, and a missing
        // property just leaves defaults.
        if (!geometry || !origin)
            continue;
        Placement& p = result[i];
        p.exists = true;
        p.decorations = extentsOf(decorations.get());
        p.shadows = extentsOf(shadows.get());
        p.border = geometry->border_width;
        // sizeStepsOf falls back to 1 by 1 when the hints are absent or carry no increments.
        p.steps = sizeStepsOf(hints.get());
        p.frame = outerFrame(clientWithBorder(origin->dst_x, origin->dst_y, geometry->width, geometry->height, p.border),
                             p.decorations, p.shadows);
        if (!desktop.empty())
            p.desktop = desktop.front();
        p.maximizedVertically = contains(state, connection.atom(Atom::netWmStateMaximizedVert));
        p.maximizedHorizontally = contains(state, connection.atom(Atom::netWmStateMaximizedHorz));
        p.isMaximized = p.maximizedVertically || p.maximizedHorizontally;
        p.isFullscreen = contains(state, connection.atom(Atom::netWmStateFullscreen));
    }
    return result;
}

} // namespace vantrel::x11
