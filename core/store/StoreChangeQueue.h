#pragma once

#include "core/common/MainQueue.h"
#include "core/store/WorkspaceStore.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace vantrel::core {

// Runs the changes of a program with an event loop (the tray application) one after another,
// each once the store's lock is held, without ever blocking: while another program holds the
// lock, or an editor is still writing the file (WorkspaceStore::handEditUnderWay), the queue
// tries again on later turns of the main queue, and the list in memory answers every read
// meanwhile. A change still without the lock after `patience` runs anyway with none,
// so that the store refuses it as `WriteError::busy` and its caller reports that the way it
// reports any unwritten change. Set the store's own lock patience to zero beside this, so that a
// change made outside the queue does not wait either.
class StoreChangeQueue {
public:
    using Change = std::function<void()>;

    // How often a held lock is tried again.
    static constexpr std::chrono::milliseconds retryInterval{25};

    StoreChangeQueue(WorkspaceStore& store, MainQueue& queue,
                     std::chrono::milliseconds patience = WorkspaceStore::defaultLockPatience);
    ~StoreChangeQueue();
    StoreChangeQueue(const StoreChangeQueue&) = delete;
    StoreChangeQueue& operator=(const StoreChangeQueue&) = delete;

    // Runs `change` before returning when the lock is free and no earlier change waits; otherwise
    // on a later turn of the main queue, after the changes queued before it. True when it ran now.
    bool run(Change change);

    // True while a change waits for another program's lock.
    bool isWaiting() const { return !waiting_.empty(); }

    // Called when the queue starts waiting for the lock and when it stops (the panel says so).
    std::function<void(bool waiting)> onWaitingChanged;

private:
    struct Waiting {
        Change change;
        std::chrono::milliseconds queuedAt;
    };

    // Runs the changes whose turn has come; schedules the next try when the lock is still taken.
    void drain();
    void setWaiting(bool waiting);

    WorkspaceStore& store_;
    MainQueue& queue_;
    std::chrono::milliseconds patience_;
    std::deque<Waiting> waiting_;
    // Time spent waiting for the lock, counted in retry intervals: the main queue has no clock.
    std::chrono::milliseconds waited_{0};
    MainQueue::Cancel retry_;
    bool draining_ = false;
    bool reportedWaiting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vantrel::core
