#pragma once

#include "core/common/Rect.h"
#include "core/windows/BundleIdSet.h"
#include "core/windows/WindowBackend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

// One window an apply moved: as the listing before the move gave it (its frame and whatever else
// a listing carries), and the frame the apply left it at.
struct UndoWindow {
    LiveWindow before;
    Rect leftAt;

    friend bool operator==(const UndoWindow&, const UndoWindow&) = default;
};

// What the last apply changed, so that it can be put back: one level, kept in memory (and by
// vantrelctl on its own, in a private runtime file) and never across a restart of the application.
struct ApplyUndoRecord {
    std::string name; // the layout that was applied
    std::vector<UndoWindow> windows;

    friend bool operator==(const ApplyUndoRecord&, const ApplyUndoRecord&) = default;
};

// Collects the record while an apply runs: every batch of moves before the backend carries it
// out, then where the windows really ended.
class ApplyUndoRecorder {
public:
    // A batch about to be carried out. A window moved again in a later pass of the same apply
    // (pulled from another desktop, then placed) keeps the frame it had before the first.
    void noteMoves(const std::vector<WindowMove>& moves);

    // Where the moved windows stand once the apply settled (a listing of `bundles()`): a window
    // held off its target by its size hints is remembered where it stopped; one that closed
    // meanwhile is forgotten.
    void settle(const std::vector<LiveWindow>& listing);

    bool empty() const { return windows_.empty(); }
    BundleIdSet bundles() const;
    ApplyUndoRecord take(std::string name);

private:
    std::vector<UndoWindow> windows_;
};

// Putting a record back.
namespace ApplyUndo {

// The listing ids are "pid:position" and the position changes as windows open and close: a window
// is known again by its process (the part before the colon), application and title.
bool sameWindow(const LiveWindow& a, const LiveWindow& b);

// The move that returns `now` to where `before` was, carrying everything the listing recorded.
WindowMove restoring(const LiveWindow& now, const LiveWindow& before);

struct Plan {
    std::vector<WindowMove> moves;
    // Windows of the record that closed or were moved by the user since the apply: left alone.
    std::int64_t leftAlone = 0;
};

// The moves that undo `record` on a fresh `listing`: each recorded window that still stands
// where the apply left it goes back; the others are left as they are.
Plan plan(const ApplyUndoRecord& record, const std::vector<LiveWindow>& listing);

// The applications of the record, for a filtered listing.
BundleIdSet bundles(const ApplyUndoRecord& record);

// The record as JSON, for vantrelctl on its own (its next run undoes it); nothing when a frame
// is not finite.
std::optional<std::string> encode(const ApplyUndoRecord& record);
// Nothing when `text` is not such a record.
std::optional<ApplyUndoRecord> decode(std::string_view text);

} // namespace ApplyUndo

} // namespace vantrel::core
