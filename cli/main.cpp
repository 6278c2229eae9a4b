// vantrelctl: hands the command to the running tray application when there is one, so that its
// store stays the only writer of the workspace file; otherwise runs it here.
#include "cli/CommandLine.h"
#include "cli/ControlProtocol.h"
#include "cli/LocalHost.h"
#include "app/model/Translation.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int applicationArgc = 0;
char** applicationArgv = nullptr;
std::unique_ptr<QCoreApplication> application;

// The status texts speak the user's language. Qt's application object and the catalogue are
// set up for the first text only: most commands (a listing, JSON output) show none.
std::string translateOnFirstUse(std::string_view japanese)
{
    if (!application) {
        application = std::make_unique<QCoreApplication>(applicationArgc, applicationArgv);
        vantrel::app::installTranslation(*application);
    }
    return vantrel::app::translateText(japanese);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vantrel::cli;

    const std::vector<std::string> args(argv + 1, argv + argc);
    applicationArgc = argc;
    applicationArgv = argv;

    std::optional<CommandResult> result;
    if (!needsNoHost(args))
        result = ControlProtocol::sendToRunningApp(args);
    if (!result) {
        LocalHost host;
        host.setTranslator(translateOnFirstUse);
        result = runCommand(args, host);
    }

    std::fwrite(result->out.data(), 1, result->out.size(), stdout);
    std::fwrite(result->err.data(), 1, result->err.size(), stderr);
    const bool written = std::fflush(stdout) == 0;
    application.reset();
    if (!written && result->exitCode == ExitCode::ok)
        return ExitCode::failure; // the output did not arrive (a full disk, a closed pipe)
    return result->exitCode;
}
