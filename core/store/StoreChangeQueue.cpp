#include "core/store/StoreChangeQueue.h"

namespace vantrel::core {

StoreChangeQueue::StoreChangeQueue(WorkspaceStore& store, MainQueue& queue, std::chrono::milliseconds patience)
    : store_(store)
    , queue_(queue)
    , patience_(patience)
{
}

StoreChangeQueue::~StoreChangeQueue()
{
    *alive_ = false;
    if (retry_)
        retry_();
}

bool StoreChangeQueue::run(Change change)
{
    waiting_.push_back({std::move(change), waited_});
    if (!retry_)
        drain();
    // Ran now when the queue holds nothing any more (it was the only one and the lock was free).
    return waiting_.empty();
}

void StoreChangeQueue::drain()
{
    if (draining_)
        return; // a change that queues another: the loop below takes it
    draining_ = true;
    while (!waiting_.empty()) {
        const bool expired = waited_ - waiting_.front().queuedAt >= patience_;
        // A hand edit still being written is waited for like a held lock, so that it is not taken
        // for broken half way.
        const bool editing = !expired && store_.handEditUnderWay();
        FileLock::Failure failure {};
        auto lock = editing ? std::nullopt
                            : FileLock::acquire(WorkspaceStore::lockFileFor(store_.file()), std::chrono::milliseconds(0), &failure);
        if (editing || (!lock && failure == FileLock::Failure::busy && !expired)) {
            setWaiting(true);
            const std::weak_ptr<bool> alive = alive_;
            retry_ = queue_.postAfter(std::chrono::duration<double>(retryInterval).count(), [this, alive] {
                if (alive.expired())
                    return;
                retry_ = nullptr;
                waited_ += retryInterval;
                drain();
            });
            draining_ = false;
            return;
        }
        Change change = std::move(waiting_.front().change);
        waiting_.pop_front();
        if (lock) {
            store_.withLock(std::move(*lock), change);
        } else {
            // Out of patience, or the lock file cannot be used at all: the store tries once
            // itself and says why the change was not written.
            change();
        }
    }
    draining_ = false;
    setWaiting(false);
}

void StoreChangeQueue::setWaiting(bool waiting)
{
    if (reportedWaiting_ == waiting)
        return;
    reportedWaiting_ = waiting;
    if (onWaitingChanged)
        onWaitingChanged(waiting);
}

} // namespace vantrel::core
