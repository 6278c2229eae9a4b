/*
 * Shares one real window watch among several receivers. Each Client adds itself to clients_ when
 * built and removes itself when destroyed. Every start, stop or destruction of a client calls
 * update, which starts the real watch once some client holds a receiver and stops it when none
 * does. Reports from the real watch reach changed, which calls each started client in turn.
 */
#include "core/windows/SharedWindowWatch.h"

#include <algorithm>

namespace vantrel::core {

class SharedWindowWatch::Client final : public WindowWatch {
public:
    explicit Client(SharedWindowWatch& shared)
        : shared_(shared)
    {
        shared_.clients_.push_back(this);
    }
    ~Client() override
    {
        std::erase(shared_.clients_, this);
        shared_.update();
    }

    void start(Changed changed) override
    {
        changed_ = std::move(changed);
        shared_.update();
    }
    void stop() override
    {
        changed_ = nullptr;
        shared_.update();
    }

    Changed changed_;

private:
    SharedWindowWatch& shared_;
};

SharedWindowWatch::SharedWindowWatch(WindowWatch& watch)
    : watch_(watch)
{
}

SharedWindowWatch::~SharedWindowWatch()
{
    if (running_)
        watch_.stop();
}

std::unique_ptr<WindowWatch> SharedWindowWatch::client()
{
    return std::make_unique<Client>(*this);
}

void SharedWindowWatch::changed()
{
    // A receiver may stop itself or start another one while it is told.
    const std::vector<Client*> told = clients_;
    // Iterating a copy and checking membership again means a client destroyed by an earlier
    // receiver in this pass is skipped, not called.
    for (Client* client : told) {
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end() || !client->changed_)
            continue;
        // Copied so that a receiver which stops or restarts its own client does not destroy the
        // function while it runs.
        const WindowWatch::Changed receiver = client->changed_;
        receiver();
    }
}

void SharedWindowWatch::update()
{
    const bool wanted = std::any_of(clients_.begin(), clients_.end(), [](const Client* c) { return bool(c->changed_); });
    if (wanted == running_)
        return;
    running_ = wanted;
    if (running_)
        watch_.start([this] { changed(); });
    else
        watch_.stop();
}

} // namespace vantrel::core
