// vantrelctl: hands the command to the running tray application when there is one, so that its
// store stays the only writer of the workspace file; otherwise runs it here.
#include "cli/CommandLine.h"
#include "cli/ControlProtocol.h"
#include "cli/LocalHost.h"
#include "app/model/Translation.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace vantrel::cli;

    const std::vector<std::string> args(argv + 1, argv + argc);
    // For the translations only: the status texts speak the user's language.
    QCoreApplication application(argc, argv);
    vantrel::app::installTranslation(application);

    std::optional<CommandResult> result;
    if (!needsNoHost(args))
        result = ControlProtocol::sendToRunningApp(args);
    if (!result) {
        LocalHost host;
        host.setTranslator(vantrel::app::translateText);
        result = runCommand(args, host);
    }

    std::fwrite(result->out.data(), 1, result->out.size(), stdout);
    std::fwrite(result->err.data(), 1, result->err.size(), stderr);
    if (std::fflush(stdout) != 0 && result->exitCode == ExitCode::ok)
        return ExitCode::failure; // the output did not arrive (a full disk, a closed pipe)
    return result->exitCode;
}
