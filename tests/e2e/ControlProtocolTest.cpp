// The wire form between vantrelctl and the running application, and the client against a small
// server of the test's own.
#include "cli/ControlProtocol.h"
#include "platform/common/Session.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
namespace Protocol = ControlProtocol;
using vantrel::testing::ScopedEnv;

// Checks the one-line wire form between vantrelctl and the running application and how the client
// finds and talks to it. ControlProtocol encodes an argument list as a request and a CommandResult
// as a reply, and refuses malformed text in both directions. Sockets are named from a session key,
// taken from WAYLAND_DISPLAY when set and otherwise from DISPLAY, inside a per-user folder that
// prepareSocketDirectory creates or tightens to 0700. RuntimeDir points XDG_RUNTIME_DIR and
// DISPLAY at values of one test, and OneShotServer listens where the client will look and serves a
// single connection on its own thread. sendToRunningApp returns nullopt when no application
// answers, so the command runs locally, and otherwise the application's result or a failure.
TEST(ControlProtocolTest, RequestsAndRepliesRoundTrip)
{
    // A quote, a newline, CJK text and an empty argument must all survive encoding, and the
    // newline must not split the request.
    const std::vector<std::string> args{"save", "机 \"work\"\n", "--overwrite", ""};
    const std::string request = Protocol::encodeRequest(args);
    // The only newline is the terminator, so a request is exactly one line.
    EXPECT_EQ(request.find('\n'), request.size() - 1) << "one line per request";
    EXPECT_EQ(Protocol::decodeRequest(request), args);

    const CommandResult result{5, "Super+1 は他で使用中\n", "vantrelctl: \"x\"\n"};
    EXPECT_EQ(Protocol::decodeReply(Protocol::encodeReply(result)), result);

    // Bytes that are not UTF-8 do not break the request.
    const auto odd = Protocol::decodeRequest(Protocol::encodeRequest({"apply", "a\xff"}));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->at(1), "a\xEF\xBF\xBD");
}

TEST(ControlProtocolTest, MalformedMessagesAreRefused)
{
    // Refused requests: empty text, an array, args as a string or holding a number, a wrong key,
    // truncated JSON and null.
    for (const std::string text : {"", "[]", "{\"args\": \"list\"}", "{\"args\": [1]}", "{\"arg\": []}",
                                   "{\"args\": [\"list\"]", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Protocol::decodeRequest(text));
    }
    // Refused replies: missing fields, exit as a string, a fraction or negative, and out that is
    // not a string.
    for (const std::string text : {"", "{}", "{\"exit\": 0, \"out\": \"\"}",
                                   "{\"exit\": \"0\", \"out\": \"\", \"err\": \"\"}",
                                   "{\"exit\": 1.5, \"out\": \"\", \"err\": \"\"}",
                                   "{\"exit\": -1, \"out\": \"\", \"err\": \"\"}",
                                   "{\"exit\": 0, \"out\": 3, \"err\": \"\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Protocol::decodeReply(text));
    }
}

std::string freshPath()
{
    std::string pattern = (fs::temp_directory_path() / "vantrel-run-XXXXXX").string();
    // mkdtemp rewrites the pattern in place and creates the folder; the returned pointer becomes
    // the path string.
    return ::mkdtemp(pattern.data());
}

// XDG_RUNTIME_DIR pointed at a fresh folder, and a display no other test uses, for one test.
class RuntimeDir {
public:
    RuntimeDir()
        : path(freshPath())
        , runtime_("XDG_RUNTIME_DIR", path.c_str())
        , display_("DISPLAY", (":" + std::to_string(40000 + ::getpid() % 20000)).c_str())
    {
    }
    ~RuntimeDir() { fs::remove_all(path); }
    // The folder is vantrel under the runtime folder, and the file name comes from the session key
    // of the DISPLAY set above.
    fs::path socketPath() const { return path / "vantrel" / *Protocol::socketName(); }

    fs::path path;

private:
    ScopedEnv runtime_;
    ScopedEnv display_;
};

// Listens on the control socket (of $DISPLAY, or `name`) and serves one connection with `serve`.
class OneShotServer {
public:
    explicit OneShotServer(std::function<void(int)> serve, std::optional<std::string> name = std::nullopt)
    {
        // Uses the same folder choice as the client, so the socket is where sendToRunningApp
        // looks.
        const auto dir = Protocol::prepareSocketDirectory();
        if (!dir)
            throw std::runtime_error("no socket directory");
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const fs::path socket = *dir / name.value_or(*Protocol::socketName());
        // Copying at most one byte less than the buffer keeps the zero-filled last byte as the
        // terminator.
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        ::unlink(socket.c_str()); // left by an earlier server of the same test
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 1) != 0)
            throw std::runtime_error("cannot listen");
        // The serve function is copied into the thread, so it outlives the constructor's argument.
        thread_ = std::thread([this, serve] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        });
    }
    ~OneShotServer()
    {
        // Waits for the accept thread, and with it the single connection, to finish before the
        // listener is closed.
        thread_.join();
        ::close(listener_);
    }

private:
    int listener_ = -1;
    std::thread thread_;
};

std::string readUntilEnd(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    // Reads until end of file or an error, so it returns only after the other side has closed or
    // half-closed.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

TEST(ControlProtocolTest, NoApplicationMeansRunHere)
{
    RuntimeDir runtime;
    // No socket in the fresh folder, so the answer is nullopt: run the command here.
    EXPECT_FALSE(Protocol::sendToRunningApp({"list"}));

    // A socket left behind by an application that ended: nobody accepts.
    {
        // The server accepts and closes at once without a reply.
        OneShotServer server([](int) {});
        // Served and closed without an answer: the command may have run, so this is a failure,
        // not a reason to run it again here.
        const auto result = Protocol::sendToRunningApp({"list"});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exitCode, ExitCode::failure);
        EXPECT_NE(result->err.find("実行中の Vantrel アプリ"), std::string::npos) << result->err;
    }
    // The server is gone but its socket file remains; a refused connection counts as no
    // application.
    EXPECT_FALSE(Protocol::sendToRunningApp({"list"})) << "stale socket file";
}

// Without XDG_RUNTIME_DIR (cron, sudo, ssh) both sides look in the same places after it.
TEST(ControlProtocolTest, SocketFoldersHaveTheSameFallbacksForBothSides)
{
    // The last fallback is a per-user folder in /tmp named with the uid.
    const fs::path tmp = "/tmp/vantrel-" + std::to_string(::getuid());
    // Unset, empty and relative values are all unusable, so only the fallbacks remain.
    const char* const unusable[] = {nullptr, "", "relative/dir"};
    for (const char* runtime : unusable) {
        SCOPED_TRACE(runtime ? runtime : "(unset)");
        ScopedEnv unset("XDG_RUNTIME_DIR", runtime);
        const auto folders = Protocol::socketDirectories();
        ASSERT_FALSE(folders.empty());
        EXPECT_EQ(folders.back(), tmp);
        for (const auto& folder : folders)
            EXPECT_TRUE(folder.is_absolute()) << folder;
    }
    ScopedEnv set("XDG_RUNTIME_DIR", "/run/somewhere");
    // A usable XDG_RUNTIME_DIR comes first, with vantrel appended, and the /tmp fallback still
    // comes last.
    EXPECT_EQ(Protocol::socketDirectories().front(), fs::path("/run/somewhere/vantrel"));
    EXPECT_EQ(Protocol::socketDirectories().back(), tmp);
}

TEST(ControlProtocolTest, EachDisplayHasItsOwnSocket)
{
    // The screen number after the dot is dropped, and characters such as /, : and brackets become
    // underscores while dots stay. Empty keys, a missing display number and a number followed by
    // anything else are refused.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {":0", "0"},
        {":0.1", "0"},
        {"unix:0", "0"},
        {":12", "12"},
        {"localhost:10.0", "localhost_10"},
        {"host/../x:3", "host_.._x_3"},
        {"[::1]:5", "___1__5"},
        {"", std::nullopt},
        {":", std::nullopt},
        {"0", std::nullopt},
        {":x", std::nullopt},
        {":1/../../etc", std::nullopt},
    };
    for (const auto& [display, key] : cases) {
        SCOPED_TRACE(display);
        EXPECT_EQ(Protocol::displayKey(display), key);
    }
    ScopedEnv display("DISPLAY", ":7.0");
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    // With WAYLAND_DISPLAY unset, DISPLAY :7.0 gives the key 7, used for both the socket and the
    // instance lock.
    EXPECT_EQ(Protocol::socketName(), "control-7");
    EXPECT_EQ(Protocol::instanceLockName(), "instance-7.lock");
}

// On Wayland the session is the Wayland display: Xwayland's DISPLAY may be the same number in
// two sessions, and a Wayland session may have none.
TEST(ControlProtocolTest, AWaylandSessionIsKeyedByItsWaylandDisplay)
{
    // Only the last path part of the Wayland display is used, with a wl- prefix and spaces made
    // underscores; a path ending in a slash has no key, and an empty Wayland display falls back to
    // DISPLAY.
    const std::pair<platform::SessionEnvironment, std::optional<std::string>> cases[] = {
        {{"wayland-0", "wayland", "", ":1"}, "wl-wayland-0"},
        {{"/run/user/1000/wayland-1", "", "", ""}, "wl-wayland-1"},
        {{"we ird", "", "", ""}, "wl-we_ird"},
        {{"/run/user/1000/", "", "", ":0"}, std::nullopt},
        {{"", "wayland", "", ":3"}, "3"},
        {{"", "x11", "", ""}, std::nullopt},
    };
    for (const auto& [environment, key] : cases) {
        SCOPED_TRACE(environment.waylandDisplay + " " + environment.display);
        EXPECT_EQ(Protocol::sessionKey(environment), key);
    }
    ScopedEnv display("DISPLAY", ":7.0");
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-3");
    EXPECT_EQ(Protocol::socketName(), "control-wl-wayland-3");
    EXPECT_EQ(Protocol::instanceLockName(), "instance-wl-wayland-3.lock");
}

// Without a display (cron, ssh) a command goes to the application if just one runs.
TEST(ControlProtocolTest, WithoutADisplayTheOneRunningApplicationAnswers)
{
    RuntimeDir runtime;
    auto answer = [](int client) {
        // Reads the whole request before answering, since the client half-closes after sending.
        readUntilEnd(client);
        const std::string reply = Protocol::encodeReply({0, "served\n", ""});
        EXPECT_EQ(::write(client, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    };
    {
        // The socket is named for display 91 although DISPLAY is unset below; as the only socket,
        // it is the one chosen.
        OneShotServer server(answer, "control-91");
        ScopedEnv noDisplay("DISPLAY", nullptr);
        const auto result = Protocol::sendToRunningApp({"list"});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->out, "served\n");
    }
    {
        OneShotServer first([](int) {}, "control-91");
        OneShotServer second([](int) {}, "control-92");
        ScopedEnv noDisplay("DISPLAY", nullptr);
        const auto result = Protocol::sendToRunningApp({"list"});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exitCode, ExitCode::failure);
        // With two candidate sockets the client does not pick one and asks for DISPLAY to be set.
        EXPECT_NE(result->err.find("DISPLAY に設定してください"), std::string::npos) << result->err;
    }
}

TEST(ControlProtocolTest, ClientSendsOneLineAndReadsTheAnswer)
{
    RuntimeDir runtime;
    std::string received;
    bool sameUser = false;
    {
        OneShotServer server([&](int client) {
            // Checked on the accepted socket, as the application checks its clients; here both
            // ends are this process.
            sameUser = Protocol::peerIsSameUser(client);
            // The end of file marks the end of the request, since the client half-closes after its
            // one line.
            received = readUntilEnd(client); // ends when the client half-closes
            const std::string reply = Protocol::encodeReply({3, "", "exists\n"});
            ASSERT_EQ(::write(client, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
        });
        const auto result = Protocol::sendToRunningApp({"save", "Desk"});
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (CommandResult{3, "", "exists\n"}));
    }
    EXPECT_TRUE(sameUser);
    EXPECT_EQ(Protocol::decodeRequest(received), (std::vector<std::string>{"save", "Desk"}));

    struct stat info{};
    ASSERT_EQ(::stat((runtime.path / "vantrel").c_str(), &info), 0);
    // The client left the socket folder at 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ControlProtocolTest, OversizedRequestIsNotSent)
{
    RuntimeDir runtime;
    std::string received = "untouched";
    {
        OneShotServer server([&](int client) { received = readUntilEnd(client); });
        // One argument already of maxRequestBytes makes the encoded request larger than the limit.
        const auto result =
            Protocol::sendToRunningApp({"save", std::string(Protocol::maxRequestBytes, 'x')});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exitCode, ExitCode::failure);
        EXPECT_NE(result->err.find("引数が長すぎて"), std::string::npos) << result->err;
    }
    // The server read nothing: the oversized request was never written.
    EXPECT_EQ(received, "");
}

TEST(ControlProtocolTest, SocketFolderOpenToOthersIsClosedOrRefused)
{
    RuntimeDir runtime;
    const fs::path dir = runtime.path / "vantrel";
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0777);
    ASSERT_TRUE(Protocol::prepareSocketDirectory());
    struct stat info{};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link is not used; the next place is.
    fs::remove(dir);
    // The folder name now points elsewhere through a link, which prepareSocketDirectory must not
    // use.
    fs::create_symlink(runtime.path, dir);
    const auto next = Protocol::prepareSocketDirectory();
    ASSERT_TRUE(next);
    EXPECT_NE(*next, dir);
    // The next place is the /tmp fallback, one level below the root.
    EXPECT_EQ(next->parent_path().parent_path(), fs::path("/")) << *next;
}

} // namespace
} // namespace vantrel::cli
