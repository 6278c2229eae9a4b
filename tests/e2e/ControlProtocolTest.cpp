// The wire form between vantrelctl and the running application, and the client against a small
// server of the test's own.
#include "cli/ControlProtocol.h"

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

TEST(ControlProtocolTest, RequestsAndRepliesRoundTrip)
{
    const std::vector<std::string> args{"save", "机 \"work\"\n", "--overwrite", ""};
    const std::string request = Protocol::encodeRequest(args);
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
    for (const std::string text : {"", "[]", "{\"args\": \"list\"}", "{\"args\": [1]}", "{\"arg\": []}",
                                   "{\"args\": [\"list\"]", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Protocol::decodeRequest(text));
    }
    for (const std::string text : {"", "{}", "{\"exit\": 0, \"out\": \"\"}",
                                   "{\"exit\": \"0\", \"out\": \"\", \"err\": \"\"}",
                                   "{\"exit\": 1.5, \"out\": \"\", \"err\": \"\"}",
                                   "{\"exit\": -1, \"out\": \"\", \"err\": \"\"}",
                                   "{\"exit\": 0, \"out\": 3, \"err\": \"\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Protocol::decodeReply(text));
    }
}

// XDG_RUNTIME_DIR pointed at a fresh folder for one test.
class RuntimeDir {
public:
    RuntimeDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vantrel-run-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            previous = old;
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeDir()
    {
        if (previous)
            ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(path);
    }
    fs::path path;

private:
    std::optional<std::string> previous;
};

// Listens on the control socket and serves one connection with `serve`.
class OneShotServer {
public:
    explicit OneShotServer(std::function<void(int)> serve)
    {
        const auto dir = Protocol::prepareSocketDirectory();
        if (!dir)
            throw std::runtime_error("no socket directory");
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, Protocol::socketPath()->c_str(), sizeof address.sun_path - 1);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 1) != 0)
            throw std::runtime_error("cannot listen");
        thread = std::thread([this, serve] {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        });
    }
    ~OneShotServer()
    {
        thread.join();
        ::close(listener);
    }

private:
    int listener = -1;
    std::thread thread;
};

std::string readUntilEnd(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

TEST(ControlProtocolTest, NoApplicationMeansRunHere)
{
    RuntimeDir runtime;
    EXPECT_FALSE(Protocol::sendToRunningApp({"list"}));

    // A socket left behind by an application that ended: nobody accepts.
    {
        OneShotServer server([](int) {});
        // Served and closed without an answer: the command may have run, so this is a failure,
        // not a reason to run it again here.
        const auto result = Protocol::sendToRunningApp({"list"});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exitCode, ExitCode::failure);
        EXPECT_NE(result->err.find("running Vantrel application"), std::string::npos) << result->err;
    }
    EXPECT_FALSE(Protocol::sendToRunningApp({"list"})) << "stale socket file";

    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(Protocol::socketPath());
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_FALSE(Protocol::socketPath());
}

TEST(ControlProtocolTest, ClientSendsOneLineAndReadsTheAnswer)
{
    RuntimeDir runtime;
    std::string received;
    bool sameUser = false;
    {
        OneShotServer server([&](int client) {
            sameUser = Protocol::peerIsSameUser(client);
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
    ASSERT_EQ(::stat(Protocol::socketDirectory()->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ControlProtocolTest, OversizedRequestIsNotSent)
{
    RuntimeDir runtime;
    std::string received = "untouched";
    {
        OneShotServer server([&](int client) { received = readUntilEnd(client); });
        const auto result =
            Protocol::sendToRunningApp({"save", std::string(Protocol::maxRequestBytes, 'x')});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exitCode, ExitCode::failure);
        EXPECT_NE(result->err.find("too long"), std::string::npos) << result->err;
    }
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

    fs::remove(dir);
    fs::create_symlink(runtime.path, dir);
    std::string why;
    EXPECT_FALSE(Protocol::prepareSocketDirectory(&why));
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

} // namespace
} // namespace vantrel::cli
