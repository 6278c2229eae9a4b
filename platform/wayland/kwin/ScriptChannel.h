#pragma once

#include "core/common/MainQueue.h"
#include "platform/common/CompositorChannel.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct DBusConnection;
struct DBusMessage;

namespace vantrel::kwin {

// The conversation with our KWin script (share/kwin/layout_vantrel): the script is loaded into
// KWin over D-Bus and calls back the object this channel serves on the session bus. It asks for
// work with Next(reply), carrying the reply to the previous request; the call is answered once
// there is a request (before the bus's own time-out, with an idle one). Changed() tells that
// windows came, went, moved or were renamed.
//
// Only KWin may call us: calls from any other sender are refused. A reply that is not the one a
// request waits for is ignored. When KWin restarts or the script stops answering, the requests in
// flight end with nothing and the script is loaded again for the next one.
//
// Two roles: the tray application claims the well-known name `applicationService` and loads the
// shipped script as `applicationPlugin`, for as long as it runs; vantrelctl on its own uses its
// unique bus name and a private copy of the script naming it, loaded under a plugin name of its
// own. Either unloads its script when the channel goes.
class ScriptChannel : public platform::CompositorChannel {
public:

    enum class Role { application, command };

    static constexpr const char* applicationService = "org.layoutvantrel.LayoutVantrel";
    static constexpr const char* applicationPlugin = "layout_vantrel";
    static constexpr const char* objectPath = "/LayoutVantrel/KWin";
    static constexpr const char* interfaceName = "org.layoutvantrel.KWinScript";

    // A Next call is answered with an idle request after this long: KWin gives up on a call
    // after 25 s.
    static constexpr std::chrono::milliseconds idleAnswer{20000};

    // `scriptFile`: the script's main.js. Timers run on `queue`.
    ScriptChannel(std::filesystem::path scriptFile, Role role, core::MainQueue& queue);
    ~ScriptChannel() override;
    ScriptChannel(const ScriptChannel&) = delete;
    ScriptChannel& operator=(const ScriptChannel&) = delete;

    // Connects to the session bus, claims the name and loads the script. False, with `problem()`
    // saying why, when one of them fails (no bus, no KWin, the name is another program's).
    bool open() override;
    bool isOpen() const override { return connection_ != nullptr; }
    const std::string& problem() const override { return problem_; }

    // The bus connection's socket, to watch for reading; -1 when closed.
    int fd() const;
    // Handles what arrived, without waiting.
    void dispatch();
    // Waits until `until` at most for something to arrive, and handles it.
    void waitAndDispatch(Clock::time_point until) override;

    // Sends `request` (an object; its "id" is set here) to the script; `done` gets the reply, or
    // nothing when the script did not answer (lost, reloading) — always later: from `dispatch`
    // when the reply arrives, from the queue when it does not.
    void request(Json request, ReplyHandler done) override;

    // The same, waiting on the bus for at most `timeout` (a listing needs its answer at once;
    // the script answers in a few milliseconds).
    std::optional<Json> call(Json message, std::chrono::milliseconds timeout = replyTimeout) override;

    core::MainQueue& queue() override { return queue_; }

    // Called with the bus connection's socket whenever `open` succeeds (also a later open, after
    // KWin came to the bus), so that the owner watches it.
    void setOpened(std::function<void(int fd)> opened) { opened_ = std::move(opened); }

    // Called (from the queue) whenever the script reports a change of the windows.
    void setChanged(std::function<void()> changed) override { changed_ = std::move(changed); }

private:
    struct Outstanding {
        ReplyHandler done;
        core::MainQueue::Cancel cancelTimeout;
    };

    bool loadScript();
    void unloadScript();
    // False for a message that is not ours.
    bool handleMessage(DBusMessage* message);
    void answerNext();
    void finish(std::int64_t id, std::optional<Json> reply);
    void scriptLost();
    std::optional<std::string> callKWin(const char* method, const std::string& first = {},
                                        const std::string& second = {}, int* intResult = nullptr);
    std::string kwinOwner();

    std::filesystem::path scriptFile_;
    Role role_;
    core::MainQueue& queue_;
    DBusConnection* connection_ = nullptr;
    std::string problem_;
    std::string pluginName_;
    std::filesystem::path privateCopy_; // the command role's copy of the script, removed at the end
    std::string kwinOwner_;             // KWin's unique name: the only sender we serve
    bool loaded_ = false;
    DBusMessage* pendingNext_ = nullptr;
    core::MainQueue::Cancel cancelIdle_;
    std::int64_t nextId_ = 1;
    std::deque<std::pair<std::int64_t, std::string>> queued_;
    std::map<std::int64_t, Outstanding> outstanding_;
    std::function<void()> changed_;
    std::function<void(int)> opened_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The shipped script's main.js next to the program (<bin>/../share/vantrel/kwin/…), else in the
// source tree for a program run from its build folder; nothing when neither exists.
std::optional<std::filesystem::path> shippedScript();

} // namespace vantrel::kwin
