// vantrelctl: hands the command to the running tray application when there is one, so that its
// store stays the only writer of the workspace file; otherwise runs it here.
#include "cli/CommandLine.h"
#include "cli/ControlProtocol.h"
#include "cli/LocalHost.h"
#include "cli/ProgramModule.h"
#include "cli/Sentence.h"
#include "cli/modules/ModuleInterface.h"
#include "core/engine/OutcomeText.h"
#include "core/text/InterfaceLanguage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace modules = vantrel::cli::modules;

modules::EndTranslationFunction* endTranslation = nullptr;

// The status texts and error sentences speak the user's language. They are written in Japanese:
// only English needs the catalogue, and with it Qt, loaded from its module for the first text and
// only then (most commands, a listing or JSON output, show none).
std::string translate(std::string_view japanese, int count)
{
    static modules::TranslateFunction* const function = []() -> modules::TranslateFunction* {
        using vantrel::core::text::environmentLanguages;
        using vantrel::core::text::interfaceLanguage;
        if (interfaceLanguage(environmentLanguages()) != "en")
            return nullptr;
        std::string error;
        auto* found = vantrel::cli::programModuleFunction<modules::TranslateFunction>(
            modules::translation, modules::translateFunction, error);
        if (found) {
            endTranslation = vantrel::cli::programModuleFunction<modules::EndTranslationFunction>(
                modules::translation, modules::endTranslationFunction, error);
        } else {
            std::fprintf(stderr, "vantrelctl: the English texts could not be loaded: %s\n", error.c_str());
        }
        return found;
    }();
    if (function)
        return function(std::string(japanese).c_str(), count);
    // The Japanese texts have one form for every number.
    return count < 0 ? std::string(japanese) : vantrel::core::OutcomeText::counted(japanese, count);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vantrel::cli;

    const std::vector<std::string> args(argv + 1, argv + argc);

    // A closed standard stream would lend its number to the first file opened here (the workspace
    // file's lock): keep the numbers taken, and remember that the output has nowhere to go.
    const bool outputClosed = ::fcntl(STDOUT_FILENO, F_GETFD) < 0;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }

    std::optional<CommandResult> result;
    if (!needsNoHost(args))
        result = ControlProtocol::sendToRunningApp(args, translate);
    if (!result) {
        LocalHost host;
        host.setTranslator(translate);
        result = runCommand(args, host);
    }

    // Every byte of the output is checked, up to the final close: a listing cut short by a full disk
    // must not pass for a whole one.
    int lost = 0;
    if (!result->out.empty() && outputClosed)
        lost = EBADF;
    else if (std::fwrite(result->out.data(), 1, result->out.size(), stdout) != result->out.size())
        lost = errno;
    if (std::fflush(stdout) != 0 && lost == 0)
        lost = errno;
    if (std::fclose(stdout) != 0 && lost == 0 && !outputClosed)
        lost = errno;
    std::fwrite(result->err.data(), 1, result->err.size(), stderr);
    int exitCode = result->exitCode;
    if (lost != 0) {
        const std::string reason = lost == EBADF
            ? sentence(translate, QT_TRANSLATE_NOOP("vantrel", "標準出力が閉じています"))
            : std::string(std::strerror(lost));
        std::fprintf(stderr, "vantrelctl: %s\n",
                     sentence(translate, QT_TRANSLATE_NOOP("vantrel", "出力を書き込めませんでした（%1）。"), reason).c_str());
        if (exitCode == ExitCode::ok)
            exitCode = ExitCode::failure;
    }
    if (endTranslation)
        endTranslation();
    return exitCode;
}
