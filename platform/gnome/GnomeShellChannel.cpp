/*
 * Talks to the extension's object over a private session-bus connection: connect opens it once and
 * installs a message filter, and handshake finds GNOME Shell's unique name and checks the
 * extension's protocol version. request, call and setShortcut send only in state ready, and each
 * first tries open when the state is anything else. Asynchronous requests wait in outstanding_
 * under their id until their reply, the queue's time-out or lost ends them. lost ends everything
 * in flight and never leaves the state ready. Signals and state changes reach their callbacks
 * through the main queue, guarded by a weak reference to alive_. shippedExtension separately finds
 * the extension's folder on disk.
 */
#include "platform/gnome/GnomeShellChannel.h"

#include "platform/common/DBusDispatch.h"
#include "platform/common/DBusHandles.h"

#include <dbus/dbus.h>


#include <algorithm>
#include <string_view>

namespace vantrel::gnome {
namespace {

namespace fs = std::filesystem;

// Limit for each blocking call of the handshake, GetNameOwner and Version alike.
constexpr int handshakeTimeoutMs = 3000;

using platform::dbus::Error;
using platform::dbus::Message;

Message methodCall(const char* method)
{
    return Message(dbus_message_new_method_call(GnomeShellChannel::shellService, GnomeShellChannel::objectPath,
                                                GnomeShellChannel::interfaceName, method));
}

// What an error reply of the extension's object says about the extension.
GnomeShellChannel::State stateOfError(std::string_view name)
{
    // AccessDenied comes from the extension refusing this program. Bus errors meaning nobody owns
    // the name, or a dropped connection, mean GNOME Shell itself is missing. Any other error, such
    // as an unknown method, counts as the extension not answering.
    if (name == DBUS_ERROR_ACCESS_DENIED)
        return GnomeShellChannel::State::refused;
    if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER || name == DBUS_ERROR_DISCONNECTED)
        return GnomeShellChannel::State::noShell;
    return GnomeShellChannel::State::notRunning;
}

std::string problemOf(GnomeShellChannel::State state, const std::string& detail)
{
    // Only noShell, notRunning and refused get a sentence of their own. For otherVersion and ready
    // the detail is passed through as it is.
    switch (state) {
    case GnomeShellChannel::State::noShell:
        return "GNOME Shell is not on the session bus" + (detail.empty() ? std::string() : ": " + detail);
    case GnomeShellChannel::State::notRunning:
        return std::string("the GNOME Shell extension ") + GnomeShellChannel::extensionUuid + " does not answer"
            + (detail.empty() ? std::string() : " (" + detail + ")") + "; enable it with gnome-extensions enable "
            + GnomeShellChannel::extensionUuid;
    case GnomeShellChannel::State::refused:
        return "the GNOME Shell extension refused this program: only the programs of the installation it belongs to "
               "may use it";
    case GnomeShellChannel::State::otherVersion:
    case GnomeShellChannel::State::ready:
        break;
    }
    return detail;
}

} // namespace

GnomeShellChannel::GnomeShellChannel(core::MainQueue& queue)
    : queue_(queue)
{
}

GnomeShellChannel::~GnomeShellChannel()
{
    *alive_ = false;
    // Every call still in flight has its timer cancelled and its pending call cancelled and
    // released. Their done handlers are not called.
    for (auto& [id, outstanding] : outstanding_) {
        if (outstanding.cancelTimeout)
            outstanding.cancelTimeout();
        dbus_pending_call_cancel(outstanding.pending);
        dbus_pending_call_unref(outstanding.pending);
    }
    // A private connection has to be closed before its last reference is dropped.
    if (connection_) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
}

bool GnomeShellChannel::connect()
{
    if (connection_)
        return true;
    Error error;
    // A private connection, so that closing it, its filter and its match rules touch no other user
    // of the session bus in this process.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error.error);
    if (!connection) {
        state_ = State::noShell;
        problem_ = "no session bus: " + error.text();
        return false;
    }
    // libdbus would otherwise end the whole process when the bus connection drops.
    dbus_connection_set_exit_on_disconnect(connection, false);
    connection_ = connection;
    // Owner changes of org.gnome.Shell reveal a restart or exit of GNOME Shell, and lost then ends
    // what is in flight.
    dbus_bus_add_match(connection_,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.gnome.Shell'",
                       nullptr);
    // Signals on the extension's path and interface. Their sender is checked in handleMessage, not
    // here.
    dbus_bus_add_match(connection_,
                       "type='signal',path='/org/layoutvantrel/GnomeShell',interface='org.layoutvantrel.GnomeShell'",
                       nullptr);
    // The filter sees every incoming message. It holds this as a raw pointer, so the destructor
    // closes the connection before the object is gone.
    dbus_connection_add_filter(
        connection_,
        [](DBusConnection*, DBusMessage* message, void* self) {
            return static_cast<GnomeShellChannel*>(self)->handleMessage(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                                                 : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        },
        this, nullptr);
    // Runs only on the first successful connect, because later calls return at the top with the
    // connection already held.
    if (opened_)
        opened_(fd());
    return true;
}

bool GnomeShellChannel::open()
{
    if (state_ == State::ready)
        return true;
    if (!connect())
        return false;
    // stateChanged_ is posted only when the handshake moved the state, for example from noShell to
    // ready. A retry that fails the same way stays silent.
    const State before = state_;
    const bool ready = handshake();
    if (state_ != before && stateChanged_)
        post(stateChanged_);
    return ready;
}

bool GnomeShellChannel::handshake()
{
    Error error;
    // Read afresh on every handshake, since a restarted GNOME Shell gets a new unique name.
    shellOwner_.clear();
    {
        Message call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner"));
        const char* name = shellService;
        dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        // When the name has no owner the bus answers with an error. reply is then empty, owner
        // stays unset and the state becomes noShell.
        Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(), handshakeTimeoutMs, &error.error));
        const char* owner = nullptr;
        if (reply && dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) && owner)
            shellOwner_ = owner;
    }
    if (shellOwner_.empty()) {
        state_ = State::noShell;
        problem_ = problemOf(state_, {});
        return false;
    }
    Message call = methodCall("Version");
    Error failure;
    // The Version reply must be a uint32 protocol number followed by a string. Any other shape is
    // taken as another version of the extension.
    Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(), handshakeTimeoutMs, &failure.error));
    dbus_uint32_t version = 0;
    const char* shell = nullptr;
    if (!reply) {
        // An error reply is classified by its name. For example, AccessDenied gives refused
        // together with the sentence that only this installation's programs may use the extension.
        state_ = stateOfError(failure.name());
        problem_ = problemOf(state_, failure.text());
        return false;
    }
    if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &version, DBUS_TYPE_STRING, &shell,
                               DBUS_TYPE_INVALID)) {
        state_ = State::otherVersion;
        extensionVersion_ = 0;
        problem_ = "the GNOME Shell extension loaded now is of another version of Layout Vantrel; log out and in "
                   "again to load this one";
        return false;
    }
    extensionVersion_ = version;
    // Only an exact match is accepted: both older and newer protocols give otherVersion.
    if (version != bridgeVersion) {
        state_ = State::otherVersion;
        problem_ = "the GNOME Shell extension loaded now is of another version of Layout Vantrel (its protocol "
            + std::to_string(version) + ", this program needs " + std::to_string(bridgeVersion)
            + "); log out and in again to load this one";
        return false;
    }
    state_ = State::ready;
    problem_.clear();
    return true;
}

int GnomeShellChannel::fd() const
{
    return platform::dbus::socketOf(connection_);
}

void GnomeShellChannel::dispatch()
{
    platform::dbus::dispatchArrived(connection_);
}

void GnomeShellChannel::waitAndDispatch(Clock::time_point until)
{
    platform::dbus::waitAndDispatch(connection_, until);
}

void GnomeShellChannel::post(std::function<void()> work)
{
    // The work holds only a weak reference to alive_, which dies with this object. Work still
    // queued after destruction is therefore skipped.
    queue_.post([work = std::move(work), alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            work();
    });
}

std::optional<GnomeShellChannel::Json> GnomeShellChannel::replyOf(DBusMessage* reply)
{
    if (!reply)
        return std::nullopt;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        const char* name = dbus_message_get_error_name(reply);
        const char* text = nullptr;
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        // A generic Failed error ends only this request. Any other error name is read through
        // stateOfError as the extension or GNOME Shell being gone or refusing, and ends everything
        // in flight.
        if (name && std::string_view(name) != DBUS_ERROR_FAILED)
            lost(stateOfError(name), text ? text : name);
        return std::nullopt;
    }
    const char* text = nullptr;
    if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) || !text)
        return std::nullopt;
    // Parsed without exceptions: malformed text gives a value that is not an object, so it is
    // dropped like any reply that is not an object.
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

void GnomeShellChannel::request(Json request, ReplyHandler done)
{
    // On failure done is still called, but always from the queue, never before request returns.
    if (state_ != State::ready && !open()) {
        queue_.post([done] { done(std::nullopt); });
        return;
    }
    const std::int64_t id = nextId_++;
    request["id"] = id;
    const std::string text = request.dump();
    Message call = methodCall("Request");
    const char* value = text.c_str();
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
    DBusPendingCall* pending = nullptr;
    // The bus's own time-out is not used (it needs a main loop of libdbus's): ours ends the call.
    if (!dbus_connection_send_with_reply(connection_, call.get(), &pending, DBUS_TIMEOUT_INFINITE) || !pending) {
        queue_.post([done] { done(std::nullopt); });
        return;
    }
    // Handed to libdbus as the notify data and freed by libdbus through the free function given
    // below.
    struct Notify {
        GnomeShellChannel* self;
        std::uint64_t id;
        std::weak_ptr<bool> alive;
    };
    dbus_pending_call_set_notify(
        pending,
        [](DBusPendingCall* call, void* data) {
            auto* notify = static_cast<Notify*>(data);
            if (!notify->alive.lock())
                return;
            // When replyOf finds the extension gone, lost has already ended this request with
            // nothing. finish then finds no entry and does nothing more.
            Message reply(dbus_pending_call_steal_reply(call));
            notify->self->finish(notify->id, notify->self->replyOf(reply.get()));
        },
        new Notify{this, static_cast<std::uint64_t>(id), alive_}, [](void* data) { delete static_cast<Notify*>(data); });
    Outstanding entry{pending, std::move(done), nullptr};
    // The duration becomes seconds as a double for postAfter. If no reply comes in time, lost ends
    // every request in flight, not only this one, and leaves state ready, so the next request runs
    // the handshake again.
    entry.cancelTimeout = queue_.postAfter(std::chrono::duration<double>(replyTimeout).count(),
                                           [this, id, alive = std::weak_ptr<bool>(alive_)] {
                                               if (!alive.lock() || !outstanding_.count(id))
                                                   return;
                                               // The timer has already fired, so finish must not
                                               // cancel it again.
                                               outstanding_[id].cancelTimeout = nullptr;
                                               lost(State::notRunning, "no answer");
                                           });
    outstanding_.emplace(id, std::move(entry));
    // The send only queues the message. Flushing writes it to the socket now rather than at a
    // later dispatch.
    dbus_connection_flush(connection_);
}

std::optional<GnomeShellChannel::Json> GnomeShellChannel::call(Json message, std::chrono::milliseconds timeout)
{
    if (state_ != State::ready && !open())
        return std::nullopt;
    // Not entered in outstanding_, since the blocking call returns its own reply.
    message["id"] = nextId_++;
    const std::string text = message.dump();
    Message call = methodCall("Request");
    const char* value = text.c_str();
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
    Error error;
    Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(),
                                                            static_cast<int>(timeout.count()), &error.error));
    // Signals that arrived meanwhile wait in the connection's queue: handled from the queue.
    post([this] { dispatch(); });
    if (!reply) {
        // No reply or a time-out means the extension did not answer, so the state becomes
        // notRunning. Other errors are classified by name.
        lost(error.name() == DBUS_ERROR_NO_REPLY || error.name() == DBUS_ERROR_TIMEOUT ? State::notRunning
                                                                                      : stateOfError(error.name()),
             error.text());
        return std::nullopt;
    }
    return replyOf(reply.get());
}

std::optional<bool> GnomeShellChannel::setShortcut(std::uint32_t slot, const std::string& accelerator)
{
    if (state_ != State::ready && !open())
        return std::nullopt;
    Message call = methodCall("SetShortcut");
    dbus_uint32_t number = slot;
    const char* text = accelerator.c_str();
    dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &number, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    Error error;
    Message reply(dbus_connection_send_with_reply_and_block(connection_, call.get(),
                                                            static_cast<int>(replyTimeout.count()), &error.error));
    // As in call: signals that arrived during the blocking wait are handled later from the queue.
    post([this] { dispatch(); });
    dbus_bool_t accepted = false;
    if (!reply) {
        lost(stateOfError(error.name()), error.text());
        return std::nullopt;
    }
    // A reply of the wrong shape gives nothing but leaves the state alone.
    if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &accepted, DBUS_TYPE_INVALID))
        return std::nullopt;
    return accepted != 0;
}

bool GnomeShellChannel::handleMessage(DBusMessage* message)
{
    // An owner change of org.gnome.Shell, for example from ":1.20" to ":1.85", means a restart, so
    // the state becomes notRunning. An empty new owner means GNOME Shell went away, so the state
    // becomes noShell.
    if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                  DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID)
            && std::string_view(name) == shellService && shellOwner_ != newOwner) {
            // GNOME Shell restarted (or went): our extension went with it.
            lost(newOwner[0] ? State::notRunning : State::noShell, "GNOME Shell restarted");
            // Until the next handshake reads the new owner, signals from either owner are ignored.
            shellOwner_.clear();
        }
        // Returning false lets others filtering the same signal see it too.
        return false; // others on this connection may follow it too
    }
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL || !dbus_message_has_path(message, objectPath)
        || !dbus_message_has_interface(message, interfaceName))
        return false;
    // Only GNOME Shell's signals count: anyone may send a signal with our path.
    const char* sender = dbus_message_get_sender(message);
    // A signal with our path from any other sender is swallowed: it is reported as handled and has
    // no effect.
    if (!sender || shellOwner_.empty() || shellOwner_ != sender)
        return true;
    // Each callback is checked again when the queued work runs, since it may have been reset in
    // the meantime.
    if (dbus_message_has_member(message, "Changed")) {
        if (changed_)
            post([this] {
                if (changed_)
                    changed_();
            });
    } else if (dbus_message_has_member(message, "ShortcutPressed")) {
        dbus_uint32_t slot = 0;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &slot, DBUS_TYPE_INVALID) && shortcutPressed_)
            post([this, slot] {
                if (shortcutPressed_)
                    shortcutPressed_(slot);
            });
    } else if (dbus_message_has_member(message, "Stopped")) {
        lost(State::notRunning, "the extension was disabled");
    }
    return true;
}

void GnomeShellChannel::finish(std::uint64_t id, std::optional<Json> reply)
{
    auto it = outstanding_.find(id);
    if (it == outstanding_.end())
        return;
    // Removed before done runs, so done may start new requests, or trigger lost, without meeting
    // this entry again.
    Outstanding entry = std::move(it->second);
    outstanding_.erase(it);
    if (entry.cancelTimeout)
        entry.cancelTimeout();
    // Cancelling a call that already completed does nothing. The unref drops the reference taken
    // when the call was sent.
    dbus_pending_call_cancel(entry.pending);
    dbus_pending_call_unref(entry.pending);
    entry.done(std::move(reply));
}

void GnomeShellChannel::lost(State state, std::string problem)
{
    // The ids are copied first, because finish erases entries and done handlers may add new ones.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : outstanding_)
        ids.push_back(id);
    for (const std::uint64_t id : ids)
        finish(id, std::nullopt);
    const State before = state_;
    // Passing ready still leaves the state at notRunning: after lost, open always runs the
    // handshake again.
    state_ = state == State::ready ? State::notRunning : state;
    problem_ = problemOf(state_, problem);
    if (before != state_ && stateChanged_)
        post(stateChanged_);
}

std::optional<fs::path> shippedExtension()
{
    std::error_code error;
    // The running program's own path. For /opt/x/bin/prog the first candidate is
    // /opt/x/share/gnome-shell/extensions/<uuid>.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> candidates;
    if (!error)
        candidates.push_back(exe.parent_path() / "../share/gnome-shell/extensions" / GnomeShellChannel::extensionUuid);
#ifdef VANTREL_BUILD_SHARE_DIR
    candidates.push_back(fs::path(VANTREL_BUILD_SHARE_DIR) / "gnome-shell/extensions" / GnomeShellChannel::extensionUuid);
#endif
    for (const fs::path& candidate : candidates) {
        // The first candidate holding extension.js wins. weakly_canonical removes the ".." from
        // the path.
        if (fs::is_regular_file(candidate / "extension.js", error))
            return fs::weakly_canonical(candidate, error);
    }
    return std::nullopt;
}

} // namespace vantrel::gnome
