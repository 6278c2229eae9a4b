/*
 * Carries out the mover's process and desktop steps on Linux. terminateRunningInstances scans
 * /proc for other processes whose executable lies in the bundle, sends them SIGTERM and polls
 * until they end or the wait runs out. launch starts the new bundle's executable detached, with
 * the replacing-copy marker. detachImageLater hands an unmount to a detached shell, and reveal
 * goes through the FileManager.
 */
#include "app/install/SystemInstall.h"

#include "app/install/ReplacingCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

// Processes whose executable lies inside `folder`.
std::vector<pid_t> processesRunningFrom(const fs::path& folder)
{
    std::vector<pid_t> found;
    // The trailing slash keeps /home/u/App.app from matching /home/u/App.app2/bin/x.
    const std::string prefix = folder.string() + "/";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid())
            continue;
        std::error_code linkError;
        // A binary that was replaced or removed shows as "<path> (deleted)". The suffix is cut, so
        // such an instance still matches.
        std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
        if (linkError)
            continue; // another user's process, or a kernel thread
        static const std::string deleted = " (deleted)";
        if (exe.ends_with(deleted))
            exe.resize(exe.size() - deleted.size());
        if (exe.starts_with(prefix))
            found.push_back(pid);
    }
    return found;
}

// Gone, or a zombie waiting for its parent: either way it no longer runs.
bool hasEnded(pid_t pid)
{
    // Signal 0 only probes, and ESRCH means no such process. Otherwise the state letter after the
    // last ')' in /proc/<pid>/stat is read, e.g. "1234 (vantrel) Z …" gives Z; rfind copes with
    // ')' inside the command name.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

} // namespace

SystemInstall::SystemInstall(QString executableName, FileManager fileManager)
    : executableName_(std::move(executableName))
    , fileManager_(std::move(fileManager))
{
}

void SystemInstall::terminateRunningInstances(const std::string& path)
{
    const fs::path folder = fs::path(path).lexically_normal();
    std::vector<pid_t> asked;
    // A trailing slash leaves an empty filename, so "/x/App.app/" is searched as /x/App.app.
    for (const pid_t pid : processesRunningFrom(folder.has_filename() ? folder : folder.parent_path())) {
        // Only processes that accepted the signal are waited for; ones this user may not signal
        // are skipped.
        if (::kill(pid, SIGTERM) == 0)
            asked.push_back(pid);
    }
    const auto deadline = std::chrono::steady_clock::now() + terminationWait;
    // Polls every 100 ms for at most 3 s. Survivors are left running, and the function just
    // returns.
    while (!asked.empty()) {
        std::erase_if(asked, hasEnded);
        if (asked.empty() || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(terminationPoll);
    }
}

void SystemInstall::launch(const std::string& path)
{
    const QString bundle = QString::fromStdString(path);
    QProcess process;
    process.setProgram(bundle + QLatin1String("/bin/") + executableName_);
    process.setWorkingDirectory(QDir::homePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ReplacingCopy::variable), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    process.startDetached();
}

void SystemInstall::detachImageLater(const std::string& volume)
{
    // The volume follows "sh", which becomes $0, so it reaches the script as $1 and its spaces or
    // quotes never become shell syntax.
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QString::fromLatin1(detachScript), QStringLiteral("sh"),
                             QString::fromStdString(volume)});
}

void SystemInstall::reveal(const std::string& app, const std::string& folder)
{
    // Both steps always run; the folder opens even after ShowItems has shown the app.
    fileManager_.showItem(QString::fromStdString(app));
    fileManager_.openFolder(QString::fromStdString(folder));
}

} // namespace vantrel::app
