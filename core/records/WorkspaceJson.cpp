#include "core/records/WorkspaceJson.h"

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace vantrel::core::WorkspaceJson {

namespace {

// Objects keep their members in a std::map, so they are written in ascending key order.
using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Writing

// The text with every byte that belongs to no well-formed UTF-8 sequence replaced by U+FFFD.
// Titles come from other programs and need not be UTF-8. nlohmann's own replacement puts one
// U+FFFD for a whole broken sequence; the file has always had one for each byte, so the text is
// mended here before nlohmann sees it.
std::string wellFormed(std::string_view text)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::string out;
    std::size_t copied = 0; // text before this is in `out` already
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, text.size(), c);
        if (c < 0) {
            out.append(text.substr(copied, start - copied));
            for (std::size_t byte = start; byte < i; ++byte)
                out += "\xEF\xBF\xBD";
            copied = i;
        }
    }
    out.append(text.substr(copied));
    return out;
}

// Whole numbers below 10^15 go into the tree as integers (640, not 640.0); negative zero keeps
// its sign as a double.
Json number(double value)
{
    if (std::fabs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value)))
        return static_cast<std::int64_t>(value);
    return value;
}

Json rect(const Rect& frame)
{
    return Json::array({Json::array({number(frame.x), number(frame.y)}),
                        Json::array({number(frame.width), number(frame.height)})});
}

Json toJson(const WindowEntry& window)
{
    Json object = {{"appName", wellFormed(window.appName)},
                   {"bundleID", wellFormed(window.bundleID)},
                   {"displayUUID", wellFormed(window.displayUUID)},
                   {"relativeFrame", rect(window.relativeFrame)},
                   {"title", wellFormed(window.title)}};
    // Written only where known (a tiling compositor), so that other layouts keep their bytes.
    if (window.tiling.floating)
        object["floating"] = *window.tiling.floating;
    if (!window.tiling.workspace.empty())
        object["compositorWorkspace"] = wellFormed(window.tiling.workspace);
    // The same for the window's state: the flags only when set, the desktop and the stacking
    // place only when saved.
    if (window.state.maximizedHorizontally.value_or(false))
        object["maximizedHorizontally"] = true;
    if (window.state.maximizedVertically.value_or(false))
        object["maximizedVertically"] = true;
    if (window.state.fullscreen.value_or(false))
        object["fullscreen"] = true;
    if (window.state.desktop)
        object["desktop"] = *window.state.desktop;
    if (window.state.activity)
        object["activity"] = wellFormed(*window.state.activity);
    if (window.stacking)
        object["stacking"] = *window.stacking;
    return object;
}

Json toJson(const Workspace& workspace, const ShortcutText& shortcutText)
{
    Json signature = Json::array();
    for (const auto& id : workspace.displaySignature)
        signature.push_back(wellFormed(id));
    Json windows = Json::array();
    for (const auto& window : workspace.windows)
        windows.push_back(toJson(window));
    Json object = {{"displaySignature", std::move(signature)},
                   {"name", wellFormed(workspace.name)},
                   {"windows", std::move(windows)}};
    if (workspace.hotKey)
        object["hotKey"] = {{"keyCode", workspace.hotKey->keyCode}, {"modifiers", workspace.hotKey->modifiers}};
    if (workspace.hotKey && shortcutText)
        object["hotKey"]["text"] = wellFormed(shortcutText(*workspace.hotKey));
    // Written only when on, so that files of layouts without it keep their bytes.
    if (workspace.launchMissingApps)
        object["launchMissingApps"] = true;
    if (workspace.placeOpeningWindows)
        object["placeOpeningWindows"] = true;
    if (workspace.autoApplyChoice)
        object["autoApplyChoice"] = true;
    return object;
}

// nlohmann's own layout (dump(2) when `pretty`, dump() otherwise), but with the file's number
// form, which nlohmann cannot be told: a double in the shortest text that reads back to it, fixed
// or exponent notation, whichever is shorter (std::to_chars: 123456789012345680 and 1e-04 where
// nlohmann writes 1.2345678901234568e+17 and 0.0001), and null for one that is not finite.
void write(std::string& out, const Json& value, bool pretty, int depth = 0)
{
    if (value.is_structured()) {
        const bool object = value.is_object();
        out += object ? '{' : '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += ',';
            if (pretty)
                out.append("\n").append(2 * static_cast<std::size_t>(depth + 1), ' ');
            if (object)
                out.append(Json(it.key()).dump()).append(pretty ? ": " : ":");
            write(out, it.value(), pretty, depth + 1);
        }
        if (pretty && !value.empty())
            out.append("\n").append(2 * static_cast<std::size_t>(depth), ' ');
        out += object ? '}' : ']';
    } else if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real)) {
            out += "null";
            return;
        }
        char text[32];
        out.append(text, std::to_chars(text, text + sizeof text, real).ptr);
    } else {
        out += value.dump(); // strings (well-formed by now), integers, booleans
    }
}

bool isFinite(const Rect& frame)
{
    return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) && std::isfinite(frame.height);
}

// ---------------------------------------------------------------------------------------------
// Reading

// nlohmann refuses a \u escape of a surrogate without its other half. Such an escape names no
// character but is valid JSON, and it has always read as U+FFFD, as it does in most JSON readers,
// rather than making the whole file unreadable; so it becomes \ufffd before reading. In valid
// JSON backslashes stand only in strings, and each one that is not itself escaped starts an
// escape, so the escapes are found from backslash to backslash.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text)
{
    // The code unit of the \u escape at `at`, or -1 when there is none.
    auto unitAt = [&](std::size_t at) {
        unsigned unit = 0;
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u'
            || std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16).ptr != text.data() + at + 6)
            return -1L;
        return static_cast<long>(unit);
    };
    auto isHigh = [](long unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLow = [](long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };

    std::optional<std::string> mended;
    for (auto at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
        const long unit = unitAt(at);
        if (isHigh(unit) && isLow(unitAt(at + 6))) {
            at += 12;
        } else if (isHigh(unit) || isLow(unit)) {
            if (!mended)
                mended.emplace(text);
            mended->replace(at + 2, 4, "fffd");
            at += 6;
        } else {
            at += 2;
        }
    }
    return mended;
}

// Deeper nesting than this inside an ignored member is refused rather than followed, so that a
// damaged file cannot exhaust memory.
constexpr int maxIgnoredDepth = 512;

// Reads the file straight into the records as nlohmann's parser reports its values. Each value
// is checked against the place where it stands as it arrives: the whole text is refused at the
// first that does not fit, a member given twice is checked both times and the last one counts,
// and ignored members build nothing.
class Reader final : public nlohmann::json_sax<Json> {
public:
    std::vector<Workspace> take() { return std::move(workspaces_); }

    bool null() override
    {
        switch (nextPlace()) {
        case Place::HotKey: workspace().hotKey.reset(); return true;
        case Place::Ignored: return ignoredValueFits();
        default: return false;
        }
    }
    bool boolean(bool value) override
    {
        switch (nextPlace()) {
        case Place::Launch: workspace().launchMissingApps = value; return true;
        case Place::PlaceOpening: workspace().placeOpeningWindows = value; return true;
        case Place::AutoChoice: workspace().autoApplyChoice = value; return true;
        case Place::Floating: window().tiling.floating = value; return true;
        case Place::MaximizedHorizontally: window().state.maximizedHorizontally = value; return true;
        case Place::MaximizedVertically: window().state.maximizedVertically = value; return true;
        case Place::Fullscreen: window().state.fullscreen = value; return true;
        case Place::Ignored: return ignoredValueFits();
        default: return false;
        }
    }
    // nlohmann reports a number without a minus sign through number_unsigned, so the only
    // integer 0 that comes here was written "-0": negative zero, which keeps its sign.
    bool number_integer(number_integer_t value) override { return number(value == 0 ? -0.0 : static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(static_cast<double>(value)); }
    // nlohmann has already refused a number too large for a double; one too small reads as the
    // nearest double, as the JSON grammar allows any number of digits.
    bool number_float(number_float_t value, const string_t&) override { return number(value); }
    bool string(string_t& value) override
    {
        switch (nextPlace()) {
        case Place::SignatureId: workspace().displaySignature.push_back(std::move(value)); return true;
        case Place::Name: workspace().name = std::move(value); return true;
        case Place::AppName: window().appName = std::move(value); return true;
        case Place::BundleID: window().bundleID = std::move(value); return true;
        case Place::DisplayUUID: window().displayUUID = std::move(value); return true;
        case Place::Title: window().title = std::move(value); return true;
        case Place::CompositorWorkspace: window().tiling.workspace = std::move(value); return true;
        case Place::Activity: window().state.activity = std::move(value); return true;
        case Place::Ignored: return ignoredValueFits();
        default: return false;
        }
    }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        const Place place = nextPlace();
        switch (place) {
        case Place::Workspace: workspaces_.emplace_back(); break;
        case Place::HotKey: workspace().hotKey.emplace(); break;
        case Place::Window: workspace().windows.emplace_back(); break;
        case Place::Ignored:
            if (!enterIgnored())
                return false;
            break;
        default: return false;
        }
        open_.push_back({place});
        return true;
    }
    bool key(string_t& key) override
    {
        Open& object = open_.back();
        next_ = memberPlace(object.place, key);
        object.seen |= bit(next_);
        return true;
    }
    bool end_object() override
    {
        const Open object = open_.back();
        open_.pop_back();
        switch (object.place) {
        case Place::Workspace: return has(object, {Place::Signature, Place::Name, Place::Windows});
        case Place::HotKey: return has(object, {Place::KeyCode, Place::Modifiers});
        case Place::Window:
            return has(object, {Place::AppName, Place::BundleID, Place::DisplayUUID, Place::Frame, Place::Title});
        default: --ignoredDepth_; return true;
        }
    }

    bool start_array(std::size_t) override
    {
        const Place place = nextPlace();
        switch (place) {
        case Place::File:
        case Place::Pair: break;
        case Place::Signature: workspace().displaySignature.clear(); break;
        case Place::Windows: workspace().windows.clear(); break;
        case Place::Frame: window().relativeFrame = {}; break;
        case Place::Ignored:
            if (!enterIgnored())
                return false;
            break;
        default: return false;
        }
        open_.push_back({place});
        return true;
    }
    bool end_array() override
    {
        const Open array = open_.back();
        open_.pop_back();
        switch (array.place) {
        case Place::Frame:
        case Place::Pair: return array.count == 2; // [[x, y], [width, height]]: exactly two pairs
        case Place::Ignored: --ignoredDepth_; return true;
        default: return true;
        }
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Where a value stands in the file, and so what it must be.
    enum class Place : std::uint8_t {
        File, Workspace, Signature, SignatureId, HotKey, KeyCode, Modifiers, Launch, PlaceOpening, AutoChoice, Name,
        Windows,
        Window, AppName, BundleID, DisplayUUID, Frame, Pair, Coordinate, Title, Floating, CompositorWorkspace,
        MaximizedHorizontally, MaximizedVertically, Fullscreen, Desktop, Activity, Stacking, Ignored, Nowhere
    };
    // An array or object being read.
    struct Open {
        Place place;
        std::uint32_t seen = 0; // the members met so far, as bits
        int count = 0;          // the elements met so far
    };

    static_assert(static_cast<unsigned>(Place::Nowhere) < 32, "each place needs its bit in Open::seen");
    static std::uint32_t bit(Place place) { return 1u << static_cast<unsigned>(place); }
    static bool has(const Open& object, std::initializer_list<Place> members)
    {
        for (Place member : members) {
            if ((object.seen & bit(member)) == 0)
                return false;
        }
        return true;
    }

    static Place memberPlace(Place object, std::string_view key)
    {
        struct Member {
            Place object;
            std::string_view key;
            Place place;
        };
        static constexpr Member members[] = {
            {Place::Workspace, "displaySignature", Place::Signature},
            {Place::Workspace, "hotKey", Place::HotKey},
            {Place::Workspace, "launchMissingApps", Place::Launch},
            {Place::Workspace, "placeOpeningWindows", Place::PlaceOpening},
            {Place::Workspace, "autoApplyChoice", Place::AutoChoice},
            {Place::Workspace, "name", Place::Name},
            {Place::Workspace, "windows", Place::Windows},
            {Place::HotKey, "keyCode", Place::KeyCode},
            {Place::HotKey, "modifiers", Place::Modifiers},
            {Place::Window, "appName", Place::AppName},
            {Place::Window, "bundleID", Place::BundleID},
            {Place::Window, "displayUUID", Place::DisplayUUID},
            {Place::Window, "relativeFrame", Place::Frame},
            {Place::Window, "title", Place::Title},
            {Place::Window, "floating", Place::Floating},
            {Place::Window, "compositorWorkspace", Place::CompositorWorkspace},
            {Place::Window, "maximizedHorizontally", Place::MaximizedHorizontally},
            {Place::Window, "maximizedVertically", Place::MaximizedVertically},
            {Place::Window, "fullscreen", Place::Fullscreen},
            {Place::Window, "desktop", Place::Desktop},
            {Place::Window, "activity", Place::Activity},
            {Place::Window, "stacking", Place::Stacking},
        };
        for (const Member& member : members) {
            if (member.object == object && member.key == key)
                return member.place;
        }
        return Place::Ignored; // unknown members are checked as JSON and otherwise ignored
    }

    // Where the value that arrives now stands: in an array, by what the array holds; in an
    // object, by the member's key.
    Place nextPlace()
    {
        if (open_.empty())
            return Place::File; // the parser reports one value at the top and nothing after it
        Open& container = open_.back();
        switch (container.place) {
        case Place::File: return Place::Workspace;
        case Place::Signature: return Place::SignatureId;
        case Place::Windows: return Place::Window;
        case Place::Frame: return ++container.count <= 2 ? Place::Pair : Place::Nowhere;
        case Place::Pair: return ++container.count <= 2 ? Place::Coordinate : Place::Nowhere;
        case Place::Ignored: return Place::Ignored;
        default: return next_;
        }
    }

    bool number(double value)
    {
        switch (nextPlace()) {
        case Place::Coordinate: {
            // The pair and the place in it, each counted from 1.
            const int pair = open_[open_.size() - 2].count;
            const int index = open_.back().count;
            Rect& frame = window().relativeFrame;
            (pair == 1 ? (index == 1 ? frame.x : frame.y) : (index == 1 ? frame.width : frame.height)) = value;
            return true;
        }
        case Place::KeyCode: return toUInt32(value, workspace().hotKey->keyCode);
        case Place::Modifiers: return toUInt32(value, workspace().hotKey->modifiers);
        case Place::Desktop: return toUInt32(value, window().state.desktop.emplace());
        case Place::Stacking: return toUInt32(value, window().stacking.emplace());
        case Place::Ignored: return ignoredValueFits();
        default: return false;
        }
    }

    // An integral number from 0 to 2^32 - 1, in any notation (3, 3.0, 3e0).
    static bool toUInt32(double value, std::uint32_t& out)
    {
        if (value < 0 || value > std::numeric_limits<std::uint32_t>::max() || value != std::trunc(value))
            return false;
        out = static_cast<std::uint32_t>(value);
        return true;
    }

    // A value inside an ignored member stands one level deeper than the arrays and objects
    // around it there; the member's own value stands at level 1.
    bool ignoredValueFits() const { return ignoredDepth_ < maxIgnoredDepth; }
    bool enterIgnored()
    {
        if (!ignoredValueFits())
            return false;
        ++ignoredDepth_;
        return true;
    }

    Workspace& workspace() { return workspaces_.back(); }
    WindowEntry& window() { return workspaces_.back().windows.back(); }

    std::vector<Workspace> workspaces_;
    std::vector<Open> open_;
    Place next_ = Place::Nowhere;
    int ignoredDepth_ = 0;
};

} // namespace

std::optional<std::string> encodeEntry(const Workspace& workspace, const ShortcutText& shortcutText)
{
    for (const auto& window : workspace.windows) {
        if (!isFinite(window.relativeFrame))
            return std::nullopt; // JSON has no form for it
    }
    std::string text;
    write(text, toJson(workspace, shortcutText), true, 1);
    return text;
}

std::string encodeList(const std::vector<std::string>& entries)
{
    // The layout `write` gives an array of them at the top.
    if (entries.empty())
        return "[]\n";
    std::size_t size = 4;
    for (const std::string& entry : entries)
        size += entry.size() + 4;
    std::string text;
    text.reserve(size);
    text += '[';
    for (const std::string& entry : entries) {
        if (text.size() > 1)
            text += ',';
        text.append("\n  ").append(entry);
    }
    text.append("\n]\n");
    return text;
}

std::optional<std::string> encode(const std::vector<Workspace>& workspaces, const ShortcutText& shortcutText)
{
    std::vector<std::string> entries;
    entries.reserve(workspaces.size());
    for (const auto& workspace : workspaces) {
        auto entry = encodeEntry(workspace, shortcutText);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return encodeList(entries);
}

std::optional<std::vector<Workspace>> decode(std::string_view text)
{
    // JSON has no place for a NUL byte, but nlohmann takes one for the end of the text and would
    // read a list followed by a NUL and anything at all.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::string> mended = withLoneSurrogatesReplaced(text);
    if (mended)
        text = *mended;
    Reader reader;
    // strict: nothing but white space after the list. A byte-order mark at the start is skipped.
    if (!Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, true))
        return std::nullopt;
    return reader.take();
}

std::string encodeDisplays(const std::vector<DisplayInfo>& displays)
{
    Json list = Json::array();
    for (const auto& display : displays) {
        list.push_back({{"frame", rect(display.frame)},
                        {"isMain", display.isMain},
                        {"name", wellFormed(display.name)},
                        {"uuid", wellFormed(display.uuid)}});
    }
    std::string text;
    write(text, list, true);
    return text + '\n';
}

std::string encodeRect(const Rect& frame)
{
    std::string text;
    write(text, rect(frame), false);
    return text;
}

std::string encodeString(std::string_view text)
{
    return Json(wellFormed(text)).dump();
}

} // namespace vantrel::core::WorkspaceJson
