/*
 * Runs a request/reply exchange with a script that KWin loads over the D-Bus session bus. open
 * connects privately, claims the well-known name in the application role, listens for KWin's owner
 * changes, routes incoming messages to handleMessage and loads the script. request gives each JSON
 * request an id, a time-out and a place in queued_. The script's Next call is held in pendingNext_
 * and answered with the next queued text, or with an idle request after idleAnswer. The reply
 * carried by the following Next finishes the request with that id. scriptLost ends every
 * outstanding request with nothing and clears loaded_, so the next request loads the script again;
 * queued callbacks hold a weak pointer to alive_ and do nothing once the channel is gone.
 */
#include "platform/wayland/kwin/ScriptChannel.h"

#include "platform/common/DBusDispatch.h"
#include "platform/common/DBusHandles.h"

#include <dbus/dbus.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vantrel::kwin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kwinService = "org.kde.KWin";
constexpr const char* scriptingPath = "/Scripting";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";
// Each blocking call to the bus or to KWin waits at most 5 s.
constexpr int callTimeoutMs = 5000;

using platform::dbus::Error;
using platform::dbus::Message;

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed read gives an empty string, which loadScript treats as unreadable.
    return in ? text.str() : std::string();
}

// A private folder for the command role's copy of the script: KWin, running as this user, reads it.
std::optional<fs::path> privateFolder()
{
    std::string base;
    // XDG_RUNTIME_DIR is used only when set to an absolute path; otherwise the folder goes under
    // /tmp.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        base = runtime;
    else
        base = "/tmp";
    std::string pattern = base + "/vantrel-kwin-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700, so `pattern`
    // then holds the real path.
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

} // namespace

ScriptChannel::ScriptChannel(fs::path scriptFile, Role role, core::MainQueue& queue)
    : scriptFile_(std::move(scriptFile))
    , role_(role)
    , queue_(queue)
{
}

ScriptChannel::~ScriptChannel()
{
    *alive_ = false;
    // Pending timers are cancelled so none runs against a destroyed channel.
    if (cancelIdle_)
        cancelIdle_();
    for (auto& [id, outstanding] : outstanding_) {
        if (outstanding.cancelTimeout)
            outstanding.cancelTimeout();
    }
    if (connection_) {
        // Answers any held Next with stop and unloads while the connection still exists.
        unloadScript();
        if (pendingNext_)
            dbus_message_unref(pendingNext_);
        // Flushes so the stop reply goes out before the connection closes.
        dbus_connection_flush(connection_);
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
    if (!privateCopy_.empty()) {
        std::error_code ignored;
        // Removes the whole mkdtemp folder, not only main.js; errors are ignored.
        fs::remove_all(privateCopy_.parent_path(), ignored);
    }
}

bool ScriptChannel::open()
{
    if (connection_)
        return true;
    Error error;
    // A private connection, unlike the shared one from dbus_bus_get, may be closed by its owner,
    // which the failure paths and the destructor do.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error.error);
    if (!connection) {
        problem_ = "no session bus: " + error.text();
        return false;
    }
    // By default libdbus exits the process when the bus disconnects.
    dbus_connection_set_exit_on_disconnect(connection, false);
    connection_ = connection;

    if (role_ == Role::application) {
        // DO_NOT_QUEUE makes the request fail at once instead of waiting in line for the name.
        const int result = dbus_bus_request_name(connection_, applicationService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error.error);
        if (result != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            // Another program answers the script under our name: it must not get KWin's windows
            // from us, nor our requests.
            problem_ = std::string("the D-Bus name ") + applicationService
                + " belongs to another program; the KWin script is not loaded"
                + (error.isSet() ? " (" + error.text() + ")" : std::string());
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
            return false;
        }
        pluginName_ = applicationPlugin;
    } else {
        // For example, pid 4321 gives layout_vantrel_ctl_4321, so the command role's script gets a
        // plugin name apart from the application's.
        pluginName_ = std::string(applicationPlugin) + "_ctl_" + std::to_string(::getpid());
    }

    // Without this match, NameOwnerChanged signals for org.kde.KWin would not reach the filter
    // below.
    dbus_bus_add_match(connection_,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.kde.KWin'",
                       nullptr);
    // Every incoming message passes through the filter; NOT_YET_HANDLED leaves messages that are
    // not ours to libdbus's own handling.
    dbus_connection_add_filter(
        connection_,
        [](DBusConnection*, DBusMessage* message, void* self) {
            return static_cast<ScriptChannel*>(self)->handleMessage(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                                             : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        },
        this, nullptr);

    // On failure the connection is released, so isOpen stays false and a later open starts over.
    if (!loadScript()) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
        return false;
    }
    // The owner hears of the socket only after the script is loaded.
    if (opened_)
        opened_(fd());
    return true;
}

std::string ScriptChannel::kwinOwner()
{
    // Asks the bus which unique name owns org.kde.KWin now; no reply or no owner gives an empty
    // string.
    Message call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "GetNameOwner"));
    const char* name = kwinService;
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    Error error;
    Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(), callTimeoutMs, &error.error));
    const char* owner = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) || !owner)
        return {};
    return owner;
}

std::optional<std::string> ScriptChannel::callKWin(const char* method, const std::string& first,
                                                   const std::string& second, int* intResult)
{
    Message call(dbus_message_new_method_call(kwinService, scriptingPath, scriptingInterface, method));
    const char* a = first.c_str();
    const char* b = second.c_str();
    // Empty strings are not sent: a call carries two, one or no arguments, so `start` goes out
    // bare.
    if (!first.empty() && !second.empty())
        dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &a, DBUS_TYPE_STRING, &b, DBUS_TYPE_INVALID);
    else if (!first.empty())
        dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID);
    Error error;
    Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(), callTimeoutMs, &error.error));
    // Whatever arrived meanwhile waits in the connection's queue: handle it from the queue.
    queue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        // The posted dispatch runs only while the channel still exists.
        if (alive.lock())
            dispatch();
    });
    // The result is the failure's text, or nothing on success; an int answer is read only when
    // asked for.
    if (!reply)
        return error.text().empty() ? std::string("no answer") : error.text();
    if (intResult) {
        dbus_int32_t value = -1;
        if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_INT32, &value, DBUS_TYPE_INVALID))
            return std::string("an unexpected answer");
        *intResult = value;
    }
    return std::nullopt;
}

bool ScriptChannel::loadScript()
{
    // Kept so that handleMessage serves calls only from this sender.
    kwinOwner_ = kwinOwner();
    if (kwinOwner_.empty()) {
        problem_ = "KWin is not on the session bus (org.kde.KWin)";
        return false;
    }
    fs::path file = scriptFile_;
    if (role_ == Role::command) {
        // The script calls the service it names: ours is this connection's unique name.
        std::string text = readFile(scriptFile_);
        // Only the first quoted occurrence of the well-known name is replaced, for example with
        // "\":1.42\"", the connection's unique name.
        const std::string shipped = std::string("\"") + applicationService + "\"";
        const auto at = text.find(shipped);
        const char* unique = dbus_bus_get_unique_name(connection_);
        if (text.empty() || at == std::string::npos || !unique) {
            problem_ = "the KWin script " + scriptFile_.string() + " cannot be read";
            return false;
        }
        text.replace(at, shipped.size(), std::string("\"") + unique + "\"");
        // The folder is made once per channel and reused by later reloads.
        if (privateCopy_.empty()) {
            const auto folder = privateFolder();
            if (!folder) {
                problem_ = "no private folder for the KWin script";
                return false;
            }
            privateCopy_ = *folder / "main.js";
        }
        std::ofstream out(privateCopy_, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // Checked after close so that errors from the final flush count too.
        if (!out) {
            problem_ = "the KWin script cannot be written to " + privateCopy_.string();
            return false;
        }
        file = privateCopy_;
    }
    // A copy left by an instance that ended without unloading it is replaced.
    callKWin("unloadScript", pluginName_);
    int scriptId = -1;
    // A negative script id counts as failure even when the call itself succeeded.
    if (const auto failed = callKWin("loadScript", file.string(), pluginName_, &scriptId); failed || scriptId < 0) {
        problem_ = "KWin did not load the script " + file.string() + (failed ? ": " + *failed : std::string());
        return false;
    }
    if (const auto failed = callKWin("start")) {
        problem_ = "KWin did not start the script: " + *failed;
        return false;
    }
    loaded_ = true;
    return true;
}

void ScriptChannel::unloadScript()
{
    if (!loaded_)
        return;
    loaded_ = false;
    // Ends the script's loop before KWin drops it.
    if (pendingNext_) {
        Message reply(dbus_message_new_method_return(pendingNext_));
        const char* stop = R"({"op":"stop"})";
        dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &stop, DBUS_TYPE_INVALID);
        dbus_connection_send(connection_, reply.get(), nullptr);
        dbus_message_unref(pendingNext_);
        pendingNext_ = nullptr;
    }
    // Unloads after the stop reply has ended the script's waiting call.
    callKWin("unloadScript", pluginName_);
}

int ScriptChannel::fd() const
{
    return platform::dbus::socketOf(connection_);
}

void ScriptChannel::dispatch()
{
    platform::dbus::dispatchArrived(connection_);
}

void ScriptChannel::waitAndDispatch(Clock::time_point until)
{
    platform::dbus::waitAndDispatch(connection_, until);
}

void ScriptChannel::request(Json request, ReplyHandler done)
{
    // Ids start at 1; 0 is left for the idle request, so its replies never match an outstanding
    // entry.
    const std::int64_t id = nextId_++;
    request["id"] = id;
    // Failure still calls `done` through the queue, never from inside request.
    if (!connection_ || (!loaded_ && !loadScript())) {
        queue_.post([done] { done(std::nullopt); });
        return;
    }
    Outstanding entry{std::move(done), nullptr};
    // A reply missing after replyTimeout counts as the whole script being lost, not just this
    // request.
    entry.cancelTimeout = queue_.postAfter(std::chrono::duration<double>(replyTimeout).count(),
                                           [this, id, alive = std::weak_ptr<bool>(alive_)] {
                                               if (!alive.lock() || !outstanding_.count(id))
                                                   return;
                                               outstanding_[id].cancelTimeout = nullptr;
                                               scriptLost();
                                           });
    outstanding_.emplace(id, std::move(entry));
    // The text waits here until the script's next Next call takes it.
    queued_.emplace_back(id, request.dump());
    answerNext();
}

std::optional<ScriptChannel::Json> ScriptChannel::call(Json message, std::chrono::milliseconds timeout)
{
    std::optional<Json> result;
    bool answered = false;
    // The lambda refers to locals; when no answer comes by the deadline, scriptLost below finishes
    // the request so the lambda runs before they go away.
    request(std::move(message), [&](std::optional<Json> reply) {
        result = std::move(reply);
        answered = true;
    });
    const auto deadline = Clock::now() + timeout;
    // Stops when answered, when the connection is gone, or at the deadline.
    while (!answered && connection_ && Clock::now() < deadline)
        waitAndDispatch(deadline);
    if (!answered) {
        scriptLost(); // ends the request, with nothing
        return std::nullopt;
    }
    return result;
}

void ScriptChannel::answerNext()
{
    // Without a held Next call there is nothing to answer; queued texts wait for the next one.
    if (!pendingNext_)
        return;
    std::string text;
    if (!queued_.empty()) {
        // Texts go out first in, first out; a real request makes the pending idle answer
        // unnecessary.
        text = std::move(queued_.front().second);
        queued_.pop_front();
        if (cancelIdle_) {
            cancelIdle_();
            cancelIdle_ = nullptr;
        }
    } else {
        // Nothing to do yet: the call stays open, and is answered with an idle request before
        // KWin gives up on it.
        if (!cancelIdle_) {
            // After 20 s, an idle request with id 0 is queued and sent through this same path.
            cancelIdle_ = queue_.postAfter(std::chrono::duration<double>(idleAnswer).count(),
                                           [this, alive = std::weak_ptr<bool>(alive_)] {
                                               if (!alive.lock())
                                                   return;
                                               cancelIdle_ = nullptr;
                                               queued_.emplace_back(0, R"({"id":0,"op":"idle"})");
                                               answerNext();
                                           });
        }
        return;
    }
    Message reply(dbus_message_new_method_return(pendingNext_));
    const char* value = text.c_str();
    dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
    dbus_connection_send(connection_, reply.get(), nullptr);
    // Flushed at once, since nothing else waits on this connection to send it.
    dbus_connection_flush(connection_);
    dbus_message_unref(pendingNext_);
    pendingNext_ = nullptr;
}

bool ScriptChannel::handleMessage(DBusMessage* message)
{
    if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                  DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID)
            && std::string_view(name) == kwinService && kwinOwner_ != newOwner) {
            // KWin restarted (or went): our script went with it.
            scriptLost();
            kwinOwner_ = newOwner;
        }
        return true;
    }
    // Anything else is left to libdbus by returning false.
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL
        || !dbus_message_has_path(message, objectPath) || !dbus_message_has_interface(message, interfaceName))
        return false;
    const char* sender = dbus_message_get_sender(message);
    if (!sender || kwinOwner_.empty() || kwinOwner_ != sender) {
        Message refusal(dbus_message_new_error(message, DBUS_ERROR_ACCESS_DENIED, "only KWin may call this object"));
        dbus_connection_send(connection_, refusal.get(), nullptr);
        return true;
    }
    if (dbus_message_has_member(message, "Changed")) {
        // Changed is acknowledged at once; the handler runs later from the queue, only if still
        // set.
        Message reply(dbus_message_new_method_return(message));
        dbus_connection_send(connection_, reply.get(), nullptr);
        if (changed_) {
            queue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock() && changed_)
                    changed_();
            });
        }
        return true;
    }
    if (!dbus_message_has_member(message, "Next"))
        return false;
    const char* replyText = nullptr;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &replyText, DBUS_TYPE_INVALID)) {
        Message refusal(dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "Next takes one string"));
        dbus_connection_send(connection_, refusal.get(), nullptr);
        return true;
    }
    if (pendingNext_) {
        // Only one script asks at a time; an older call (a script before a reload) is ended.
        Message stop(dbus_message_new_method_return(pendingNext_));
        const char* text = R"({"op":"stop"})";
        dbus_message_append_args(stop.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        dbus_connection_send(connection_, stop.get(), nullptr);
        dbus_message_unref(pendingNext_);
    }
    // The reference keeps the call alive until answerNext, unloadScript or scriptLost releases it.
    pendingNext_ = dbus_message_ref(message);
    // A reply counts only as the answer to a request in flight, by its id; anything else is
    // dropped without being read further.
    if (replyText[0] != '\0') {
        // Parsing without exceptions yields a discarded value on bad JSON, which is not an object
        // and is dropped.
        Json reply = Json::parse(replyText, nullptr, false);
        if (reply.is_object() && reply.contains("id") && reply["id"].is_number_integer()) {
            const std::int64_t id = reply["id"].get<std::int64_t>();
            if (outstanding_.count(id))
                finish(id, std::move(reply));
        }
    }
    // Answers at once when a request is already queued, otherwise starts the idle timer.
    answerNext();
    return true;
}

void ScriptChannel::finish(std::int64_t id, std::optional<Json> reply)
{
    auto it = outstanding_.find(id);
    if (it == outstanding_.end())
        return;
    // The entry is taken out before `done` runs, so the handler can start new requests and a
    // second finish for this id does nothing.
    Outstanding entry = std::move(it->second);
    outstanding_.erase(it);
    if (entry.cancelTimeout)
        entry.cancelTimeout();
    entry.done(reply);
}

void ScriptChannel::scriptLost()
{
    // What was asked ends with nothing; the next request loads the script again.
    std::vector<std::int64_t> ids;
    // The ids are copied first because finish erases from the map being walked.
    for (const auto& [id, entry] : outstanding_)
        ids.push_back(id);
    for (const std::int64_t id : ids)
        finish(id, std::nullopt);
    // Queued texts are dropped and the held Next is released without an answer.
    queued_.clear();
    if (pendingNext_) {
        dbus_message_unref(pendingNext_);
        pendingNext_ = nullptr;
    }
    if (cancelIdle_) {
        cancelIdle_();
        cancelIdle_ = nullptr;
    }
    if (loaded_) {
        // With loaded_ false, the next request calls loadScript, which first unloads the plugin
        // name.
        loaded_ = false;
        // The old copy may still be loaded (it stopped answering): unloaded with the reload.
    }
}

std::optional<fs::path> shippedScript()
{
    std::error_code error;
    // The installed layout is <bin>/../share; a failed symlink read skips that candidate.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> candidates;
    if (!error)
        candidates.push_back(exe.parent_path() / "../share/vantrel/kwin/layout_vantrel/contents/code/main.js");
#ifdef VANTREL_SOURCE_SHARE_DIR
    candidates.push_back(fs::path(VANTREL_SOURCE_SHARE_DIR) / "kwin/layout_vantrel/contents/code/main.js");
#endif
    for (const fs::path& candidate : candidates) {
        // The first existing file wins; weakly_canonical resolves the "..".
        if (fs::is_regular_file(candidate, error))
            return fs::weakly_canonical(candidate, error);
    }
    return std::nullopt;
}

} // namespace vantrel::kwin
