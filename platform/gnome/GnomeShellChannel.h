#pragma once

#include "platform/common/CompositorChannel.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;

namespace vantrel::gnome {

// The conversation with our GNOME Shell extension (share/gnome-shell/extensions/…): the extension
// serves an object on GNOME Shell's own bus connection; we call it and listen to its signals.
//
// Before anything else the extension's version is asked: a copy of another version of ours
// (GNOME Shell keeps the code it loaded until the next login) is not used, and `state()` says so.
// When the extension is disabled or GNOME Shell restarts, requests in flight end with nothing,
// the state goes back to "not running" and `open()` tries again.
class GnomeShellChannel : public platform::CompositorChannel {
public:
    static constexpr const char* shellService = "org.gnome.Shell";
    static constexpr const char* objectPath = "/org/layoutvantrel/GnomeShell";
    static constexpr const char* interfaceName = "org.layoutvantrel.GnomeShell";
    static constexpr const char* extensionUuid = "layout-vantrel@layoutvantrel.org";
    // The extension's protocol this program speaks (its body.js says the same).
    static constexpr std::uint32_t bridgeVersion = 1;

    enum class State {
        noShell,      // no session bus, or GNOME Shell is not on it
        notRunning,   // GNOME Shell runs without our extension answering (not installed, not enabled)
        otherVersion, // an extension of another version of ours answers: a new login loads this one
        refused,      // the extension refused this program (not one of the installation's)
        ready,
    };

    explicit GnomeShellChannel(core::MainQueue& queue);
    ~GnomeShellChannel() override;
    GnomeShellChannel(const GnomeShellChannel&) = delete;
    GnomeShellChannel& operator=(const GnomeShellChannel&) = delete;

    bool open() override;
    bool isOpen() const override { return state_ == State::ready; }
    const std::string& problem() const override { return problem_; }
    State state() const { return state_; }
    // The version the loaded extension reported (0 before, or for one without a version).
    std::uint32_t extensionVersion() const { return extensionVersion_; }

    void request(Json request, ReplyHandler done) override;
    std::optional<Json> call(Json message, std::chrono::milliseconds timeout = replyTimeout) override;
    void waitAndDispatch(Clock::time_point until) override;
    core::MainQueue& queue() override { return queue_; }
    void setChanged(std::function<void()> changed) override { changed_ = std::move(changed); }

    // The bus connection's socket, to watch for reading; -1 without a connection.
    int fd() const;
    // Handles what arrived, without waiting.
    void dispatch();

    // Binds shortcut slot `slot` to an accelerator in GTK's form ("<Shift><Super>1"), or clears
    // it (empty). True when bound, false when GNOME refused the combination, nothing when the
    // extension did not answer.
    std::optional<bool> setShortcut(std::uint32_t slot, const std::string& accelerator);

    // Called (from the queue) with the slot of a shortcut pressed.
    void setShortcutPressed(std::function<void(std::uint32_t slot)> pressed) { shortcutPressed_ = std::move(pressed); }
    // Called (from the queue) when the state changes (the extension came, went or was refused).
    void setStateChanged(std::function<void()> changed) { stateChanged_ = std::move(changed); }
    // Called with the bus connection's socket once it is connected, so that the owner watches it.
    void setOpened(std::function<void(int fd)> opened) { opened_ = std::move(opened); }

private:
    struct Outstanding {
        DBusPendingCall* pending = nullptr;
        ReplyHandler done;
        core::MainQueue::Cancel cancelTimeout;
    };

    bool connect();
    bool handshake();
    bool handleMessage(DBusMessage* message);
    void finish(std::uint64_t id, std::optional<Json> reply);
    // The extension stopped answering: what is in flight ends with nothing.
    void lost(State state, std::string problem);
    // The reply of a Request call as JSON; nothing for an error (which may say the extension is gone).
    std::optional<Json> replyOf(DBusMessage* reply);
    void post(std::function<void()> work);

    core::MainQueue& queue_;
    DBusConnection* connection_ = nullptr;
    State state_ = State::noShell;
    std::string problem_;
    std::string shellOwner_; // GNOME Shell's unique name: the only sender whose signals count
    std::uint32_t extensionVersion_ = 0;
    std::int64_t nextId_ = 1;
    std::map<std::uint64_t, Outstanding> outstanding_;
    std::function<void()> changed_;
    std::function<void()> stateChanged_;
    std::function<void(std::uint32_t)> shortcutPressed_;
    std::function<void(int)> opened_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The shipped extension's folder next to the program (<bin>/../share/gnome-shell/extensions/…),
// else the one laid out in the build folder; nothing when neither exists.
std::optional<std::filesystem::path> shippedExtension();

} // namespace vantrel::gnome
