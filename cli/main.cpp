// vantrelctl: hands the command to the running tray application when there is one, so that its
// store stays the only writer of the workspace file; otherwise runs it here.
#include "cli/CommandLine.h"
#include "cli/ControlProtocol.h"
#include "cli/LocalHost.h"
#include "cli/ProgramModule.h"
#include "cli/modules/ModuleInterface.h"
#include "core/engine/OutcomeText.h"
#include "core/text/InterfaceLanguage.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace modules = vantrel::cli::modules;

modules::EndTranslationFunction* endTranslation = nullptr;

// The status texts speak the user's language. They are written in Japanese: only English needs
// the catalogue, and with it Qt, loaded from its module for the first text and only then (most
// commands, a listing or JSON output, show none).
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

    std::optional<CommandResult> result;
    if (!needsNoHost(args))
        result = ControlProtocol::sendToRunningApp(args);
    if (!result) {
        LocalHost host;
        host.setTranslator(translate);
        result = runCommand(args, host);
    }

    std::fwrite(result->out.data(), 1, result->out.size(), stdout);
    std::fwrite(result->err.data(), 1, result->err.size(), stderr);
    const bool written = std::fflush(stdout) == 0;
    if (endTranslation)
        endTranslation();
    if (!written && result->exitCode == ExitCode::ok)
        return ExitCode::failure; // the output did not arrive (a full disk, a closed pipe)
    return result->exitCode;
}
