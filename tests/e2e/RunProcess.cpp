/*
 * Starts external programs for the end-to-end tests with posix_spawnp and an explicit environment
 * list. runProcess waits for the program and returns its stdout, its stderr and an exit code,
 * collected through two pipes. ChildProcess keeps a program running with its output in a log file,
 * and terminates and reaps it when destroyed. The remaining functions build environment lists,
 * poll a condition until a deadline, read files and query window geometry through xdotool.
 */
#include "tests/e2e/RunProcess.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::testing {

namespace {

// posix_spawnp with `argv` and exactly `environment`; its result.
int spawn(pid_t& pid, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const posix_spawn_file_actions_t& actions)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    // The result is an error number, zero on success; the child's pid comes back through pid.
    return ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends out of the child; the dup2 copies on its standard output
    // and error do not carry the flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = -1;
    const int spawned = spawn(pid, argv, environment, actions);
    // The write ends are closed in the parent before reading, since a read end reports end of file
    // only once every write end is closed; otherwise the loop below would never end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error("cannot start " + argv.at(0));
    }

    ProcessResult result;
    // Both pipes are drained together, since reading one to its end first could stall while the
    // child blocks on a full buffer of the other.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error events are read as well, because at end of file poll may report
            // only POLLHUP; the read then returns 0 and the pipe is closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // A negative descriptor makes poll skip the entry in later rounds.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, so SIGTERM (15) gives 143.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const std::string& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This follows the open above, so standard error shares the log file's offset and both streams
    // land in the order written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t child = -1;
    const int spawned = spawn(child, argv, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv.at(0));
    pid_ = child;
}

ChildProcess::~ChildProcess()
{
    // A child already reaped by running() is neither signalled nor waited for again.
    if (ended_)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool ChildProcess::running()
{
    if (ended_)
        return false;
    int status = 0;
    // Only a return equal to pid_ means the child ended; ended_ remembers it because a reaped pid
    // cannot be waited for again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_)
        ended_ = true;
    return !ended_;
}

std::vector<std::string> withVariables(std::vector<std::string> base,
                                       const std::map<std::string, std::string>& variables)
{
    for (const auto& [name, value] : variables) {
        const std::string prefix = name + "=";
        // rfind at 0 is a prefix test, so every earlier entry for the name is removed and none is
        // listed twice; an empty value leaves the variable unset, as DISPLAY with "" does.
        std::erase_if(base, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        if (!value.empty())
            base.push_back(prefix + value);
    }
    return base;
}

std::vector<WindowGeometry> visibleWindowsOfClass(const std::string& windowClass,
                                                  const std::vector<std::string>& environment)
{
    std::vector<WindowGeometry> result;
    const ProcessResult ids = runProcess({"xdotool", "search", "--onlyvisible", "--class", windowClass}, environment);
    std::istringstream lines(ids.out);
    std::string id;
    while (std::getline(lines, id)) {
        const ProcessResult shell = runProcess({"xdotool", "getwindowgeometry", "--shell", id}, environment);
        WindowGeometry g;
        g.id = id;
        std::istringstream fields(shell.out);
        std::string field;
        // The --shell output is KEY=value lines; other keys are skipped, and atoi turns a
        // malformed value into 0.
        while (std::getline(fields, field)) {
            const auto eq = field.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = field.substr(0, eq);
            const int value = std::atoi(field.c_str() + eq + 1);
            if (key == "X") g.x = value;
            if (key == "Y") g.y = value;
            if (key == "WIDTH") g.width = value;
            if (key == "HEIGHT") g.height = value;
        }
        result.push_back(g);
    }
    return result;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::optional<WindowGeometry> trayIconAmong(const std::vector<WindowGeometry>& windows)
{
    for (const WindowGeometry& g : windows)
        if (g.width > 0 && g.width <= 64 && g.height <= 64)
            return g;
    return std::nullopt;
}

std::optional<WindowGeometry> panelAmong(const std::vector<WindowGeometry>& windows)
{
    for (const WindowGeometry& g : windows)
        if (g.width == 280 && g.height > 100)
            return g;
    return std::nullopt;
}

std::vector<std::string> environmentWithout(std::initializer_list<std::string_view> sessionOwned)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const bool owned = std::any_of(sessionOwned.begin(), sessionOwned.end(), [&](std::string_view name) {
            // The name must be followed directly by '=', so dropping FOO keeps FOOBAR.
            return text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '=';
        });
        if (!owned)
            entries.emplace_back(text);
    }
    return entries;
}

bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(step);
    }
    // A last check after the deadline, so a condition met during the final sleep still counts.
    return ready();
}

} // namespace vantrel::testing
