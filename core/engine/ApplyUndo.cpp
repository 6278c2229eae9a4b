/*
 * Records the windows an apply moves and where they really ended, and turns that record back into
 * moves that undo the apply. The recorder takes each batch through noteMoves before it is carried
 * out, then one settle with a listing taken afterwards, and take hands the record over and empties
 * it. plan matches the record against a later listing by identity and exact frame, and encode and
 * decode carry a record through JSON.
 */
#include "core/engine/ApplyUndo.h"

#include "core/engine/WindowEngine.h"
#include "core/text/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace vantrel::core {
namespace {

using Json = nlohmann::json;

// The id up to its last colon: "812:3" gives "812"; an id with no colon is returned whole.
std::string_view processPart(std::string_view id)
{
    const auto colon = id.rfind(':');
    return colon == std::string_view::npos ? id : id.substr(0, colon);
}

// Sum of the absolute differences of the four fields: frames (0,0,100,100) and (10,5,100,90) are
// 10+5+0+10 = 25 apart.
double distance(const Rect& a, const Rect& b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.width - b.width) + std::abs(a.height - b.height);
}

BundleIdSet bundlesOf(const std::vector<UndoWindow>& windows)
{
    BundleIdSet set;
    for (const UndoWindow& window : windows)
        set.insert(window.before.bundleID);
    return set;
}

} // namespace

void ApplyUndoRecorder::noteMoves(const std::vector<WindowMove>& moves)
{
    for (const WindowMove& move : moves) {
        bool movedBefore = false;
        // A move continues an earlier one when a recorded window of the same identity sits at the
        // frame that move starts from: only its target advances and its first listing is kept;
        // otherwise a new entry begins.
        for (UndoWindow& known : windows_) {
            if (ApplyUndo::sameWindow(known.before, move.window) && WindowEngine::sameFrame(known.leftAt, move.window.frame)) {
                known.leftAt = move.frame;
                movedBefore = true;
                break;
            }
        }
        if (!movedBefore)
            windows_.push_back({move.window, move.frame});
    }
}

void ApplyUndoRecorder::settle(const std::vector<LiveWindow>& listing)
{
    // claimed keeps two recorded windows of the same identity from settling onto one listed
    // window; records earlier in windows_ pick first.
    std::vector<bool> claimed(listing.size(), false);
    std::vector<UndoWindow> settled;
    settled.reserve(windows_.size());
    for (UndoWindow& window : windows_) {
        // The window at its target if there is one, else the nearest of the same process, application and title.
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            if (claimed[i] || !ApplyUndo::sameWindow(window.before, listing[i]))
                continue;
            if (WindowEngine::sameFrame(listing[i].frame, window.leftAt)) {
                best = i;
                break;
            }
            // Strict comparison: among equally near candidates the one listed first stays chosen.
            if (!best || distance(listing[i].frame, window.leftAt) < distance(listing[*best].frame, window.leftAt))
                best = i;
        }
        if (!best)
            continue; // closed during the apply
        claimed[*best] = true;
        // The actual frame replaces the target, so plan later expects the window where it stopped,
        // not where it was sent.
        window.leftAt = listing[*best].frame;
        settled.push_back(std::move(window));
    }
    windows_ = std::move(settled);
}

BundleIdSet ApplyUndoRecorder::bundles() const
{
    return bundlesOf(windows_);
}

ApplyUndoRecord ApplyUndoRecorder::take(std::string name)
{
    ApplyUndoRecord record{std::move(name), std::move(windows_)};
    // A moved-from vector is valid but unspecified; clear makes the recorder empty for the next
    // apply.
    windows_.clear();
    return record;
}

namespace ApplyUndo {

bool sameWindow(const LiveWindow& a, const LiveWindow& b)
{
    // Bundle ID and title go through text::canonicallyEqual, the process part through plain
    // comparison; frames play no part.
    return processPart(a.id) == processPart(b.id) && text::canonicallyEqual(a.bundleID, b.bundleID)
        && text::canonicallyEqual(a.title, b.title);
}

WindowMove restoring(const LiveWindow& now, const LiveWindow& before)
{
    // now is the window to move; its target frame, tiling and state all come from before.
    return WindowMove{now, before.frame, before.tiling, before.state};
}

Plan plan(const ApplyUndoRecord& record, const std::vector<LiveWindow>& listing)
{
    Plan result;
    std::vector<bool> claimed(listing.size(), false);
    // Only an exact frame match counts here, unlike settle: a window moved by the user or closed
    // since the apply is counted in leftAlone, and claimed stops one listed window answering two
    // records.
    for (const UndoWindow& window : record.windows) {
        bool found = false;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            if (claimed[i] || !sameWindow(window.before, listing[i])
                || !WindowEngine::sameFrame(listing[i].frame, window.leftAt))
                continue;
            claimed[i] = true;
            result.moves.push_back(restoring(listing[i], window.before));
            found = true;
            break;
        }
        if (!found)
            ++result.leftAlone;
    }
    return result;
}

BundleIdSet bundles(const ApplyUndoRecord& record)
{
    return bundlesOf(record.windows);
}

namespace {

Json rect(const Rect& r)
{
    return Json::array({r.x, r.y, r.width, r.height});
}

// The window's state flags by their names in the layout file.
using StateFlag = std::optional<bool> WindowState::*;
// Shared by encode and decode so the three flags are written and read under the same keys.
constexpr std::pair<const char*, StateFlag> stateFlags[] = {
    {"maximizedHorizontally", &WindowState::maximizedHorizontally},
    {"maximizedVertically", &WindowState::maximizedVertically},
    {"fullscreen", &WindowState::fullscreen},
};

bool finite(const Rect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

std::optional<Rect> readRect(const Json& value)
{
    // Exactly four numbers; integer JSON numbers are accepted and converted to double, anything
    // else rejects the rectangle.
    if (!value.is_array() || value.size() != 4)
        return std::nullopt;
    Rect r;
    double* fields[] = {&r.x, &r.y, &r.width, &r.height};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number())
            return std::nullopt;
        *fields[i] = value[i].get<double>();
    }
    return r;
}

} // namespace

std::optional<std::string> encode(const ApplyUndoRecord& record)
{
    Json windows = Json::array();
    for (const UndoWindow& window : record.windows) {
        // nlohmann::json writes non-finite numbers as null, which readRect refuses, so such a
        // record is not written at all.
        if (!finite(window.before.frame) || !finite(window.leftAt))
            return std::nullopt;
        Json before = {{"id", window.before.id},
                       {"bundleID", window.before.bundleID},
                       {"appName", window.before.appName},
                       {"title", window.before.title},
                       {"frame", rect(window.before.frame)}};
        // Optional fields are written only when present, so decode leaves absent ones at their
        // defaults.
        if (window.before.tiling.floating)
            before["floating"] = *window.before.tiling.floating;
        if (!window.before.tiling.workspace.empty())
            before["compositorWorkspace"] = window.before.tiling.workspace;
        for (const auto& [key, flag] : stateFlags) {
            if (const std::optional<bool>& value = window.before.state.*flag)
                before[key] = *value;
        }
        if (window.before.state.desktop)
            before["desktop"] = *window.before.state.desktop;
        if (window.before.state.activity)
            before["activity"] = *window.before.state.activity;
        windows.push_back({{"before", std::move(before)}, {"leftAt", rect(window.leftAt)}});
    }
    const Json object = {{"name", record.name}, {"windows", std::move(windows)}};
    // Replacing invalid UTF-8 keeps the record writable whatever a title holds.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<ApplyUndoRecord> decode(std::string_view text)
{
    // With exceptions off, unparsable text yields a discarded value, which fails is_object and
    // returns nothing.
    const Json object = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object() || !object.contains("name") || !object["name"].is_string() || !object.contains("windows")
        || !object["windows"].is_array())
        return std::nullopt;
    ApplyUndoRecord record;
    record.name = object["name"].get<std::string>();
    for (const Json& entry : object["windows"]) {
        if (!entry.is_object() || !entry.contains("before") || !entry.contains("leftAt"))
            return std::nullopt;
        const Json& before = entry["before"];
        if (!before.is_object())
            return std::nullopt;
        UndoWindow window;
        // The four identity strings are required; a missing or non-string one rejects the whole
        // record.
        for (auto [key, field] : {std::pair{"id", &window.before.id}, std::pair{"bundleID", &window.before.bundleID},
                                  std::pair{"appName", &window.before.appName}, std::pair{"title", &window.before.title}}) {
            if (!before.contains(key) || !before[key].is_string())
                return std::nullopt;
            *field = before[key].get<std::string>();
        }
        // frame is required too; a missing one reads as nullopt just like a malformed one.
        const auto frame = before.contains("frame") ? readRect(before["frame"]) : std::nullopt;
        const auto leftAt = readRect(entry["leftAt"]);
        if (!frame || !leftAt)
            return std::nullopt;
        window.before.frame = *frame;
        window.leftAt = *leftAt;
        if (before.contains("floating")) {
            if (!before["floating"].is_boolean())
                return std::nullopt;
            window.before.tiling.floating = before["floating"].get<bool>();
        }
        if (before.contains("compositorWorkspace")) {
            if (!before["compositorWorkspace"].is_string())
                return std::nullopt;
            window.before.tiling.workspace = before["compositorWorkspace"].get<std::string>();
        }
        // A flag may be absent, but one that is present must be a boolean.
        for (const auto& [key, flag] : stateFlags) {
            if (!before.contains(key))
                continue;
            if (!before[key].is_boolean())
                return std::nullopt;
            window.before.state.*flag = before[key].get<bool>();
        }
        if (before.contains("desktop")) {
            // Only non-negative integers up to allDesktops pass, so the narrowing to uint32 below
            // loses nothing: -1, 2.0 and 4294967296 are all rejected.
            if (!before["desktop"].is_number_unsigned() || before["desktop"].get<std::uint64_t>() > WindowState::allDesktops)
                return std::nullopt;
            window.before.state.desktop = before["desktop"].get<std::uint32_t>();
        }
        if (before.contains("activity")) {
            if (!before["activity"].is_string())
                return std::nullopt;
            window.before.state.activity = before["activity"].get<std::string>();
        }
        record.windows.push_back(std::move(window));
    }
    return record;
}

} // namespace ApplyUndo

} // namespace vantrel::core
