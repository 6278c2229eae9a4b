#include "cli/CommandLine.h"

#include "cli/CommandHost.h"
#include "cli/JsonOutput.h"
#include "cli/TerminalText.h"
#include "platform/common/UnsupportedDesktop.h"
#include "core/engine/LayoutPreview.h"
#include "core/engine/OutcomeText.h"
#include "core/records/DisplaySignature.h"
#include "core/records/WorkspaceJson.h"
#include "core/shortcuts/KeyCombo.h"
#include "core/text/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

namespace vantrel::cli {
namespace {

using core::DesktopScope;
using core::PermissionState;
using core::WorkspaceStore;

// ---------------------------------------------------------------------------------------------
// Help texts

constexpr std::string_view topHelp =
    "Usage: vantrelctl COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Saves the positions of your application windows as named layouts and puts them back.\n"
    "While the Vantrel tray application runs, commands are carried out by it.\n"
    "\n"
    "Commands:\n"
    "  list [--json]                  saved layouts in store order\n"
    "  windows [--json]               windows a save would take in: id, application, frame, title\n"
    "  displays [--json]              connected displays\n"
    "  save NAME [--overwrite]        save the current windows as NAME\n"
    "  apply NAME [--launch]          move the windows back to the layout named exactly NAME\n"
    "  auto-apply                     apply the layout saved for the displays connected now\n"
    "  rename OLD NEW                 rename a layout\n"
    "  delete NAME                    delete a layout\n"
    "  shortcut NAME COMBO            give a layout a global shortcut, e.g. shift+super+1\n"
    "  shortcut NAME --clear          remove a layout's shortcut\n"
    "  preview NAME [--json]          where applying NAME would put each window\n"
    "\n"
    "Options:\n"
    "  --all-desktops                 save or apply the windows of every desktop (this command only)\n"
    "  --current-desktop              only the windows of the current desktop (this command only)\n"
    "  -h, --help                     show help; `vantrelctl COMMAND --help` for one command\n"
    "  --version                      show the version\n"
    "  --                             end of options: the arguments after it are names\n"
    "\n"
    "Without either desktop option the setting crossDesktopApply of the tray application decides.\n"
    "\n"
    "Exit status: 0 done; 1 the workspace file is unreadable, a change could not be written, the\n"
    "application did not answer or the output could not be written;\n"
    "2 usage error or unparsable input; 3 the name exists and --overwrite was not given;\n"
    "4 no such layout or an empty name; 5 shortcut or name already in use;\n"
    "6 no X display or no EWMH window manager to work with, or the display was lost during\n"
    "an apply; 7 a Wayland desktop that is not supported yet (supported: X11 and KDE Plasma);\n"
    "8 apply: some windows could not be placed at their saved frames.\n";

struct CommandSyntax {
    std::string_view name;
    std::size_t minOperands;
    std::size_t maxOperands;
    bool json;      // accepts --json
    bool overwrite; // accepts --overwrite
    bool clear;     // accepts --clear
    std::string_view help;
};

constexpr std::array commandSyntaxes{
    CommandSyntax{"list", 0, 0, true, false, false,
                "Usage: vantrelctl list [--json]\n"
                "\n"
                "Prints the saved layouts in store order, one per line: the name, the number of\n"
                "windows and the shortcut (- for none), separated by tabs. With --json, prints the\n"
                "workspace file's form of the list, each shortcut also as text (\"text\":\n"
                "\"Ctrl+Alt+1\" beside keyCode and modifiers).\n"},
    CommandSyntax{"windows", 0, 0, true, false, false,
                "Usage: vantrelctl windows [--json] [--all-desktops | --current-desktop]\n"
                "\n"
                "Lists the windows a save would take in, in the order a save takes them: id,\n"
                "application id, frame (x,y widthxheight) and title, separated by tabs. With --json,\n"
                "an array of objects with id, bundleID, appName, title and frame ([[x,y],[w,h]]).\n"},
    CommandSyntax{"displays", 0, 0, true, false, false,
                "Usage: vantrelctl displays [--json]\n"
                "\n"
                "Lists the connected displays: identifier, frame, main mark and name. With --json,\n"
                "an array of objects with uuid, frame, isMain and name.\n"},
    CommandSyntax{"save", 1, 1, false, true, false,
                "Usage: vantrelctl save NAME [--overwrite] [--all-desktops | --current-desktop]\n"
                "\n"
                "Saves where the windows stand now under NAME. When a layout of the same name\n"
                "(ignoring case) exists, nothing is saved and the exit status is 3, unless\n"
                "--overwrite is given: the layout then keeps its name, place and shortcut and takes\n"
                "the new windows.\n"},
    CommandSyntax{"apply", 1, 1, false, false, false,
                "Usage: vantrelctl apply NAME [--launch] [--all-desktops | --current-desktop]\n"
                "\n"
                "Moves the windows of the layout named exactly NAME back to their saved frames.\n"
                "Windows of a display that is no longer connected go onto the main display.\n"
                "With --launch, also starts each application of the layout that has fewer windows\n"
                "open than the layout has, from its desktop entry, and places its new windows as\n"
                "they appear (waiting up to 30 seconds per application). An application without a\n"
                "desktop entry is named and not started. While the tray application runs, it does\n"
                "the moving, starting and waiting; this command waits for it and prints the outcome,\n"
                "which the application's status line shows too. Exit status 8 when some windows\n"
                "could not be placed at their saved frames (a size hint or the window manager\n"
                "held them, or they closed), 6 when the display was lost during the apply.\n"},
    CommandSyntax{"auto-apply", 0, 0, false, false, false,
                "Usage: vantrelctl auto-apply [--all-desktops | --current-desktop]\n"
                "\n"
                "Does what a display change does now: applies the layout saved (latest first) for\n"
                "exactly the displays connected now. Exit status 4 when there is none.\n"},
    CommandSyntax{"rename", 2, 2, false, false, false,
                "Usage: vantrelctl rename OLD NEW\n"
                "\n"
                "Renames the layout named exactly OLD to NEW (trimmed). Exit status 5 when another\n"
                "layout already has the name NEW ignoring case.\n"},
    CommandSyntax{"delete", 1, 1, false, false, false,
                "Usage: vantrelctl delete NAME\n"
                "\n"
                "Deletes the layout named exactly NAME, without asking.\n"},
    CommandSyntax{"shortcut", 1, 2, false, false, true,
                "Usage: vantrelctl shortcut NAME COMBO\n"
                "       vantrelctl shortcut NAME --clear\n"
                "\n"
                "Gives the layout named exactly NAME a global shortcut, or removes it. COMBO is\n"
                "modifiers and one key joined by +: shift, ctrl, alt, super (also meta, win or cmd)\n"
                "and a letter, digit, f1-f12, space, return, tab or an arrow (left, right, up,\n"
                "down); for example shift+super+1 or ctrl+alt+left, as `list` shows them. Shift\n"
                "alone goes only with a key that types nothing (shift+f12): shift+a would take\n"
                "the key away from typing everywhere (exit status 2). Exit status 5 when another\n"
                "layout uses the combination or another program holds it.\n"},
    CommandSyntax{"preview", 1, 1, true, false, false,
                "Usage: vantrelctl preview NAME [--json]\n"
                "\n"
                "Shows where applying the layout NAME would put its windows on the displays\n"
                "connected now: a line per display (identifier, aspect ratio, main mark, name),\n"
                "then one per window on it: x, y, width and height as fractions of the display's\n"
                "width and height (0..1), application and title. With --json, an\n"
                "array of displays with uuid, isConnected, aspectRatio, name, isMain and windows\n"
                "(appName, title, normalizedFrame).\n"},
};

const CommandSyntax* findSyntax(std::string_view name)
{
    for (const CommandSyntax& syntax : commandSyntaxes) {
        if (syntax.name == name)
            return &syntax;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Parsing

struct Invocation {
    const CommandSyntax* syntax = nullptr;
    std::vector<std::string> operands;
    bool json = false;
    bool overwrite = false;
    bool clear = false;
    bool launch = false;
    std::optional<DesktopScope> scope;
};

// A finished answer, produced while parsing (help, usage errors) or by a command.
class Reply {
public:
    Reply& out(std::string_view line)
    {
        result.out.append(line);
        if (!line.empty() && line.back() != '\n')
            result.out.push_back('\n');
        return *this;
    }
    Reply& err(std::string_view sentence)
    {
        result.err.append("vantrelctl: ");
        result.err.append(sentence);
        result.err.push_back('\n');
        return *this;
    }
    Reply& exit(int code)
    {
        result.exitCode = code;
        return *this;
    }
    // A status text of the panel: remembered for the host, and printed (names in it escaped) when
    // the command succeeds. A failure is said once, by its sentence on stderr.
    Reply& status(std::string_view text)
    {
        if (text.empty())
            return *this;
        statusLines.append(TerminalText::escaped(text)).push_back('\n');
        effect.statusTexts.emplace_back(text);
        return *this;
    }

    CommandResult result;
    CommandEffect effect;
    std::string statusLines;
};

// Receives the reply of a command that finishes later (an apply in the tray application).
using Finish = std::function<void(Reply)>;

Reply usageError(std::string_view sentence, const CommandSyntax* syntax)
{
    Reply reply;
    reply.err(sentence);
    reply.result.err.append(syntax ? "Try 'vantrelctl " + std::string(syntax->name) + " --help'.\n"
                                 : std::string("Try 'vantrelctl --help'.\n"));
    reply.exit(ExitCode::usage);
    return reply;
}

Reply help(std::string_view text)
{
    Reply reply;
    reply.out(text);
    return reply;
}

// A name or argument inside a sentence, escaped for the terminal.
std::string inQuotes(std::string_view text)
{
    return "\u201C" + TerminalText::escaped(text) + "\u201D";
}

// A field of a human-readable line.
std::string field(std::string_view text)
{
    return TerminalText::escaped(text);
}

// The invocation, or the finished reply for help and usage errors.
std::variant<Invocation, Reply> parse(const std::vector<std::string>& args)
{
    Invocation invocation;
    bool wantsHelp = false;
    bool wantsVersion = false;
    bool optionsEnded = false;
    std::vector<std::string> words;
    std::vector<std::string> options;

    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            options.push_back(arg);
        } else {
            words.push_back(arg);
        }
    }

    if (!words.empty()) {
        invocation.syntax = findSyntax(words.front());
        if (!invocation.syntax)
            return usageError("unknown command " + inQuotes(words.front()) + ".", nullptr);
        invocation.operands.assign(words.begin() + 1, words.end());
    }
    const CommandSyntax* syntax = invocation.syntax;

    for (const std::string& option : options) {
        if (option == "--help" || option == "-h") {
            wantsHelp = true;
        } else if (option == "--version" && !syntax) {
            wantsVersion = true;
        } else if (option == "--all-desktops" || option == "--current-desktop") {
            const DesktopScope scope = option == "--all-desktops" ? DesktopScope::acrossDesktops
                                                                  : DesktopScope::currentOnly;
            if (invocation.scope && *invocation.scope != scope)
                return usageError("--all-desktops and --current-desktop exclude each other.", syntax);
            invocation.scope = scope;
        } else if (option == "--json" && syntax && syntax->json) {
            invocation.json = true;
        } else if (option == "--overwrite" && syntax && syntax->overwrite) {
            invocation.overwrite = true;
        } else if (option == "--clear" && syntax && syntax->clear) {
            invocation.clear = true;
        } else if (option == "--launch" && syntax && syntax->name == "apply") {
            invocation.launch = true;
        } else if (syntax) {
            return usageError("the command " + std::string(syntax->name) + " has no option "
                                  + inQuotes(option) + ".",
                              syntax);
        } else {
            return usageError("unknown option " + inQuotes(option) + ".", nullptr);
        }
    }

    if (wantsHelp)
        return help(syntax ? syntax->help : topHelp);
    if (wantsVersion)
        return help("vantrelctl " VANTREL_VERSION "\n");
    if (!syntax)
        return usageError("no command given.", nullptr);

    std::size_t minOperands = syntax->minOperands;
    std::size_t maxOperands = syntax->maxOperands;
    if (syntax->name == "shortcut") {
        // NAME COMBO, or NAME --clear.
        minOperands = maxOperands = invocation.clear ? 1 : 2;
    }
    const std::size_t count = invocation.operands.size();
    if (count < minOperands)
        return usageError("the command " + std::string(syntax->name) + " needs more arguments.", syntax);
    if (count > maxOperands) {
        return usageError("unexpected argument " + inQuotes(invocation.operands[maxOperands])
                              + " (a name with spaces must be quoted).",
                          syntax);
    }
    return invocation;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of the commands

const core::Workspace* findExact(const WorkspaceStore& store, std::string_view name)
{
    for (const core::Workspace& workspace : store.workspaces()) {
        if (core::text::canonicallyEqual(workspace.name, name))
            return &workspace;
    }
    return nullptr;
}

void reportNotFound(Reply& reply, const WorkspaceStore& store, std::string_view name)
{
    std::string sentence = "no layout is named " + inQuotes(name) + ".";
    if (auto similar = store.existingName(name))
        sentence += " Did you mean " + inQuotes(*similar) + "?";
    else if (store.workspaces().empty())
        sentence += " No layout is saved yet.";
    reply.err(sentence).exit(ExitCode::notFound);
}

std::string unreadableSentence(const WorkspaceStore& store)
{
    return "the workspace file " + store.file().string() + " "
        + WorkspaceStore::describeReadError(store.file(), store.loadErrno()) + "; it was left as it is.";
}

// Read-only commands and commands that need the saved layouts stop here when the file could not be
// read: an empty list would otherwise look like "nothing saved".
bool stopOnUnreadableStore(Reply& reply, const WorkspaceStore& store)
{
    if (!store.loadFailed())
        return false;
    reply.err(unreadableSentence(store)).exit(ExitCode::failure);
    return true;
}

std::string tooLongSentence(std::string_view what)
{
    return std::string(what) + " is longer than " + std::to_string(WorkspaceStore::maxNameLength)
        + " characters, the longest a layout name may be.";
}

// The layout of exactly `name` in a readable store; null after the reply has said why not.
const core::Workspace* namedWorkspace(Reply& reply, WorkspaceStore& store, std::string_view name)
{
    if (stopOnUnreadableStore(reply, store))
        return nullptr;
    const core::Workspace* workspace = findExact(store, name);
    // A layout just added to the file by hand or by another program may not have been read yet
    // (the running application follows the file a moment later): read it again before saying no.
    if (!workspace && store.reload()) {
        reply.effect.storeChanged = true;
        workspace = findExact(store, name);
    }
    if (!workspace)
        reportNotFound(reply, store, name);
    return workspace;
}

void reportNeedsWindowSystem(Reply& reply, PermissionState state, CommandHost& host)
{
    const core::OutcomeText::Translate translate = host.translator();
    if (const auto unsupported = host.unsupportedDesktop()) {
        reply.status(platform::UnsupportedDesktop::statusText(*unsupported, translate));
        reply.err("cannot read or move windows: this desktop (" + platform::UnsupportedDesktop::desktopLabel(*unsupported)
                  + " on Wayland) is not supported yet; on Wayland only the compositor may list and move "
                    "windows, and Layout Vantrel works with X11 window managers and with "
                  + platform::supportedWaylandDesktops() + ".")
            .exit(ExitCode::unsupportedDesktop);
        return;
    }
    if (state == PermissionState::needsAccessibility)
        reply.status(core::OutcomeText::fixed(core::OutcomeText::needsPermission, translate));
    if (const auto problem = host.windowSystemProblem()) {
        reply.err("cannot read or move windows on the Wayland session: " + *problem + ".")
            .exit(ExitCode::noWindowSystem);
        return;
    }
    reply.err("cannot read or move windows: no X display could be opened ($DISPLAY), or no EWMH "
              "window manager with _NET_CLIENT_LIST and _NET_MOVERESIZE_WINDOW runs on it.")
        .exit(ExitCode::noWindowSystem);
}

void reportRefused(Reply& reply, CommandHost& host)
{
    if (auto text = core::OutcomeText::refusedShortcuts(host.controller().refusedShortcuts(),
                                                        host.translator()))
        reply.status(*text);
}

// ---------------------------------------------------------------------------------------------
// Commands

Reply listCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const WorkspaceStore& store = host.store();
    if (stopOnUnreadableStore(reply, store))
        return reply;

    if (invocation.json) {
        const auto text = core::WorkspaceJson::encode(
            store.workspaces(), [](const core::KeyCombo& combo) { return combo.displayString(); });
        if (!text)
            return reply.err("a saved layout holds a coordinate that JSON cannot express.")
                .exit(ExitCode::failure);
        reply.out(*text);
        return reply;
    }
    for (const core::Workspace& workspace : store.workspaces()) {
        reply.out(field(workspace.name) + "\t" + std::to_string(workspace.windows.size()) + "\t"
                  + (workspace.hotKey ? workspace.hotKey->displayString() : std::string("-")));
    }
    return reply;
}

Reply windowsCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const PermissionState state = host.controller().ensureReady();
    if (state != PermissionState::ready) {
        reportNeedsWindowSystem(reply, state, host);
        return reply;
    }

    const bool currentOnly = host.scope() == DesktopScope::currentOnly;
    CommandHost::WindowsOnScreen listing =
        currentOnly ? host.windowsAndOnScreen() : CommandHost::WindowsOnScreen{host.liveWindows(), std::nullopt};
    std::vector<core::LiveWindow>& windows = listing.windows;
    if (currentOnly && !windows.empty()) {
        // The same filter a save applies: with no on-screen list every window counts.
        const auto& onScreen = listing.onScreen;
        if (onScreen && !onScreen->empty()) {
            std::erase_if(windows, [&](const core::LiveWindow& window) {
                return !core::DesktopFilter::isOnCurrentDesktop(
                    window, *onScreen, core::DesktopFilter::engineTolerance);
            });
        }
    }

    if (invocation.json) {
        reply.out(JsonOutput::windows(windows));
        return reply;
    }
    for (const core::LiveWindow& window : windows) {
        reply.out(field(window.id) + "\t" + field(window.bundleID) + "\t" + JsonOutput::plainRect(window.frame)
                  + "\t" + field(window.title));
    }
    return reply;
}

Reply displaysCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const std::vector<core::DisplayInfo> displays = host.displays();
    if (displays.empty()) {
        // No display at all usually means no X server; tell that apart from an empty list.
        const PermissionState state = host.controller().ensureReady();
        if (state != PermissionState::ready) {
            reportNeedsWindowSystem(reply, state, host);
            return reply;
        }
    }
    if (invocation.json) {
        reply.out(core::WorkspaceJson::encodeDisplays(displays));
        return reply;
    }
    for (const core::DisplayInfo& display : displays) {
        reply.out(field(display.uuid) + "\t" + JsonOutput::plainRect(display.frame) + "\t"
                  + (display.isMain ? "main" : "-") + "\t" + field(display.name));
    }
    return reply;
}

Reply saveCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const std::string& name = invocation.operands.at(0);
    const auto translate = host.translator();
    if (!WorkspaceStore::nameFits(name))
        return reply.err(tooLongSentence("the name")).exit(ExitCode::notFound);

    core::WorkspaceController& controller = host.controller();
    const core::SaveOutcome outcome =
        invocation.overwrite ? controller.save(name) : controller.requestSave(name);

    if (std::holds_alternative<core::SaveOutcome::Saved>(outcome.value)) {
        reply.effect.storeChanged = true;
        reply.status(core::OutcomeText::forSave(outcome, translate).value_or(""));
        reportRefused(reply, host);
    } else if (const auto* existing = std::get_if<core::SaveOutcome::NeedsOverwrite>(&outcome.value)) {
        reply.err("a layout named " + inQuotes(existing->existing)
                  + " already exists; add --overwrite to replace its windows (it keeps its "
                    "shortcut).")
            .exit(ExitCode::nameExists);
    } else if (const auto* missing = std::get_if<core::SaveOutcome::NeedsPermission>(&outcome.value)) {
        reportNeedsWindowSystem(reply, missing->state, host);
    } else {
        reply.err("the name is empty.").exit(ExitCode::notFound);
    }
    return reply;
}

void reportApply(Reply& reply, const core::ApplyOutcome& outcome, CommandHost& host)
{
    if (const auto* missing = std::get_if<core::ApplyOutcome::NeedsPermission>(&outcome.value)) {
        reportNeedsWindowSystem(reply, missing->state, host);
        return;
    }
    reply.status(core::OutcomeText::forApply(outcome, host.translator()));
    if (const auto* lost = std::get_if<core::ApplyOutcome::WindowSystemLost>(&outcome.value)) {
        reply.err("the connection to the X display was lost while applying " + inQuotes(lost->name)
                  + "; the windows not moved by then stay where they are.")
            .exit(ExitCode::noWindowSystem);
    } else if (const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value);
               applied && applied->notPlaced > 0) {
        reply.err(std::to_string(applied->notPlaced) + (applied->notPlaced == 1 ? " window" : " windows")
                  + " of " + inQuotes(applied->name)
                  + " could not be placed at the saved frame (held by size hints or by the window "
                    "manager, or closed meanwhile).")
            .exit(ExitCode::notPlaced);
    }
}

void reportLaunch(Reply& reply, const core::LaunchOutcome& launched, CommandHost& host)
{
    reply.status(core::OutcomeText::forLaunch(launched, host.translator()));
    for (const std::string& id : launched.notFound) {
        reply.err("no desktop entry in the XDG applications folders belongs to " + inQuotes(id)
                  + "; it was not started.");
    }
    for (const std::string& id : launched.notStarted)
        reply.err("the application " + inQuotes(id) + " could not be started from its desktop entry.");
}

// The tray application never waits for the window manager: the moves (and with --launch the
// started applications' windows) finish on its event loop, and the reply goes out then.
void applyCommand(const Invocation& invocation, CommandHost& host, Finish finish)
{
    Reply reply;
    const core::Workspace* workspace = namedWorkspace(reply, host.store(), invocation.operands.at(0));
    if (!workspace)
        return finish(std::move(reply));
    // A copy: the store may change while the moves are under way. The scope of this command holds
    // however long the apply waits behind another.
    const core::Workspace chosen = *workspace;
    const DesktopScope scope = host.scope();
    const bool launch = invocation.launch;
    // The file was read again to find the layout: the host's list follows with the answer.
    const bool reread = reply.effect.storeChanged;
    host.controller().applyAsync(
        chosen,
        [&host, chosen, scope, launch, finish, reread](const core::ApplyOutcome& outcome) {
            const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value);
            if (!launch || !applied) {
                Reply reply;
                reply.effect.storeChanged = reread;
                reportApply(reply, outcome, host);
                return finish(std::move(reply));
            }
            host.launchMissing(chosen, applied->moved, scope,
                               [&host, outcome, finish, reread](const std::optional<core::LaunchOutcome>& launched) {
                                   Reply reply;
                                   reply.effect.storeChanged = reread;
                                   if (launched)
                                       reportLaunch(reply, *launched, host);
                                   else
                                       reportApply(reply, outcome, host);
                                   finish(std::move(reply));
                               });
        },
        scope);
}

void autoApplyCommand(const Invocation&, CommandHost& host, Finish finish)
{
    Reply reply;
    const WorkspaceStore& store = host.store();
    if (stopOnUnreadableStore(reply, store))
        return finish(std::move(reply));
    if (!host.autoApplyEnabled()) {
        reply.err("automatic apply is switched off in the running application; nothing was applied.");
        return finish(std::move(reply));
    }
    const std::vector<core::DisplayInfo> displays = host.displays();
    const bool applying = host.controller().applyAfterDisplayChangeAsync(
        displays, true,
        [&host, finish](const core::ApplyOutcome& outcome) {
            Reply reply;
            reportApply(reply, outcome, host);
            finish(std::move(reply));
        },
        host.scope());
    if (!applying) {
        std::string signature;
        for (const std::string& uuid : core::signature(displays))
            signature += (signature.empty() ? "" : ", ") + uuid;
        reply.err("no layout is saved for the displays connected now ("
                  + (signature.empty() ? std::string("none") : signature) + ").")
            .exit(ExitCode::notFound);
        finish(std::move(reply));
    }
}

Reply renameCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    WorkspaceStore& store = host.store();
    if (stopOnUnreadableStore(reply, store))
        return reply;
    const std::string& oldName = invocation.operands.at(0);
    const std::string& newName = invocation.operands.at(1);
    const auto translate = host.translator();

    switch (host.controller().rename(oldName, newName)) {
    case WorkspaceStore::RenameResult::renamed:
        reply.effect.storeChanged = true;
        reportRefused(reply, host);
        reply.status(core::OutcomeText::renamed(oldName, core::text::trimmed(newName), translate));
        break;
    case WorkspaceStore::RenameResult::unchanged:
        break;
    case WorkspaceStore::RenameResult::invalidName:
        reply.err(core::text::trimmed(newName).empty() ? std::string("the new name is empty.") : tooLongSentence("the new name"))
            .exit(ExitCode::notFound);
        break;
    case WorkspaceStore::RenameResult::notFound:
        reportNotFound(reply, store, oldName);
        break;
    case WorkspaceStore::RenameResult::nameTaken:
        reply.status(core::OutcomeText::fixed(core::OutcomeText::nameTaken, translate));
        reply.err("another layout is already named " + inQuotes(core::text::trimmed(newName))
                  + " (ignoring case).")
            .exit(ExitCode::conflict);
        break;
    }
    return reply;
}

Reply deleteCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const std::string& name = invocation.operands.at(0);
    // Checked first so that a mistyped name neither rewrites the file nor passes silently.
    if (!namedWorkspace(reply, host.store(), name))
        return reply;
    host.controller().deleteWorkspace(name);
    reply.effect.storeChanged = true;
    reportRefused(reply, host);
    return reply;
}

Reply shortcutCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const std::string& name = invocation.operands.at(0);
    std::optional<core::KeyCombo> combo;
    if (!invocation.clear) {
        const std::string& text = invocation.operands.at(1);
        combo = core::KeyCombo::parse(text);
        if (!combo) {
            return usageError(inQuotes(text)
                                  + " is not a key combination: give at least one modifier (shift, "
                                    "ctrl, alt, super) and one key joined by +, such as shift+super+1 "
                                    "or ctrl+alt+left.",
                              invocation.syntax);
        }
    }

    WorkspaceStore& store = host.store();
    if (stopOnUnreadableStore(reply, store))
        return reply;

    // Looked up before the assignment, which would exclude this layout from the search.
    const auto holder = combo ? store.conflict(*combo, name) : std::nullopt;
    const core::HotKeyOutcome outcome = host.controller().assignHotKey(combo, name);

    if (const auto* conflict = std::get_if<core::HotKeyOutcome::Conflict>(&outcome.value)) {
        reply.status(core::OutcomeText::conflict(conflict->combo, conflict->holder, host.translator()));
        reply.err(conflict->combo.displayString() + " is already the shortcut of "
                  + (holder ? inQuotes(holder->name) : std::string("another layout")) + ".")
            .exit(ExitCode::conflict);
    } else if (std::holds_alternative<core::HotKeyOutcome::NotFound>(outcome.value)) {
        reportNotFound(reply, store, name);
    } else if (const auto* typing = std::get_if<core::HotKeyOutcome::TakesOverTyping>(&outcome.value)) {
        reply.err(typing->combo.displayString()
                  + " would take the key away from typing everywhere: add ctrl, alt or super, "
                    "or use a key that types nothing, such as shift+f12.")
            .exit(ExitCode::usage);
    } else {
        reply.effect.storeChanged = true;
        reportRefused(reply, host);
        const auto& refused = host.controller().refusedShortcuts();
        const bool ownRefused = combo && std::any_of(refused.begin(), refused.end(), [&](const std::string& n) {
                                    return core::text::canonicallyEqual(n, name);
                                });
        if (ownRefused) {
            reply.err(combo->displayString()
                      + " was saved for the layout, but another program holds this key "
                        "combination, so it does not work until that program lets it go.")
                .exit(ExitCode::conflict);
        }
    }
    return reply;
}

Reply previewCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const core::Workspace* workspace = namedWorkspace(reply, host.store(), invocation.operands.at(0));
    if (!workspace)
        return reply;
    const auto preview = core::LayoutPreview::build(*workspace, host.previewDisplays());
    if (invocation.json) {
        reply.out(JsonOutput::preview(preview));
        return reply;
    }
    for (const core::PreviewDisplay& display : preview) {
        std::string line = field(display.uuid);
        if (!display.isConnected)
            line += "\tnot connected";
        else
            line += "\taspect ratio " + JsonOutput::plainNumber(display.aspectRatio, 3) + "\t"
                + (display.isMain ? "main" : "-") + "\t" + field(display.name);
        reply.out(line);
        for (const core::PreviewWindow& window : display.windows) {
            const core::Rect& f = window.normalizedFrame;
            reply.out("  x " + JsonOutput::plainNumber(f.x, 3) + " y " + JsonOutput::plainNumber(f.y, 3) + " width "
                      + JsonOutput::plainNumber(f.width, 3) + " height " + JsonOutput::plainNumber(f.height, 3)
                      + "\t" + field(window.appName) + "\t" + field(window.title));
        }
    }
    return reply;
}

// Each command either answers at once or hands its reply to `finish` when it is done.
struct Handler {
    std::string_view name;
    Reply (*now)(const Invocation&, CommandHost&);
    void (*later)(const Invocation&, CommandHost&, Finish);
    bool changesStore = false;
};

// Clears the per-command scope however the command ends.
class ScopeOverride {
public:
    ScopeOverride(CommandHost& host, std::optional<DesktopScope> scope)
        : host_(host)
    {
        host.setScopeOverride(scope);
    }
    ~ScopeOverride() { host_.setScopeOverride(std::nullopt); }
    ScopeOverride(const ScopeOverride&) = delete;
    ScopeOverride& operator=(const ScopeOverride&) = delete;

private:
    CommandHost& host_;
};

// Runs one handler with the command's scope in force.
void runHandler(const Handler& handler, const Invocation& invocation, CommandHost& host, const Finish& finish)
{
    try {
        ScopeOverride scope(host, invocation.scope);
        if (handler.later)
            return handler.later(invocation, host, finish);
        return finish(handler.now(invocation, host));
    } catch (const std::exception& error) {
        // The core reports outcomes, not exceptions; this only catches the unforeseen (such as
        // running out of memory) so that the host survives it.
        Reply reply;
        reply.err(std::string("internal error: ") + error.what()).exit(ExitCode::failure);
        finish(std::move(reply));
    }
}

void dispatch(const Invocation& invocation, CommandHost& host, const Finish& finish)
{
    static const std::array<Handler, commandSyntaxes.size()> handlers{{
        {"list", listCommand, nullptr},
        {"windows", windowsCommand, nullptr},
        {"displays", displaysCommand, nullptr},
        {"save", saveCommand, nullptr, true},
        {"apply", nullptr, applyCommand},
        {"auto-apply", nullptr, autoApplyCommand},
        {"rename", renameCommand, nullptr, true},
        {"delete", deleteCommand, nullptr, true},
        {"shortcut", shortcutCommand, nullptr, true},
        {"preview", previewCommand, nullptr},
    }};
    for (const Handler& handler : handlers) {
        if (handler.name != invocation.syntax->name)
            continue;
        if (!handler.changesStore)
            return runHandler(handler, invocation, host, finish);
        // Reads answer from the list in memory at once; a change may wait for the lock.
        return host.whenStoreWritable(
            [&handler, invocation, &host, finish] { runHandler(handler, invocation, host, finish); });
    }
    finish(usageError("unknown command.", nullptr));
}

// Why the change of the last command is not in the file, as what it is: another writer holding
// the lock is not a disk problem.
std::string unwrittenSentence(const WorkspaceStore& store)
{
    const std::string file = store.file().string();
    const std::string reason = store.lastWriteErrno() != 0 ? std::strerror(store.lastWriteErrno()) : "unknown error";
    switch (store.lastWriteError()) {
    case WorkspaceStore::WriteError::busy:
        return "another program kept the workspace file " + file + " locked for "
            + std::to_string(WorkspaceStore::defaultLockPatience.count() / 1000)
            + " seconds; the change was not saved. Try again.";
    case WorkspaceStore::WriteError::locking:
        return "the lock file " + WorkspaceStore::lockFileFor(store.file()).string() + " could not be used ("
            + reason + "); the change was not saved.";
    case WorkspaceStore::WriteError::reading:
        return "the workspace file " + file + " "
            + WorkspaceStore::describeReadError(store.file(), store.lastWriteErrno()) + "; the change was not saved.";
    case WorkspaceStore::WriteError::encoding:
        return "a saved layout holds a coordinate that JSON cannot express; the change was not saved.";
    case WorkspaceStore::WriteError::nameTooLong:
        return tooLongSentence("the name") + " Nothing was saved.";
    case WorkspaceStore::WriteError::keepingUnreadable:
        return "the unreadable workspace file " + file + " could not be set aside (" + reason
            + "); the change was not saved, so that its content is not lost.";
    case WorkspaceStore::WriteError::writing:
    case WorkspaceStore::WriteError::none:
        break;
    }
    return "the workspace file " + file + " could not be written (" + reason + "); the change was not saved.";
}

// A finished command's reply as the user sees it, after the host has heard what changed.
CommandResult conclude(Reply reply, CommandHost& host)
{
    const WorkspaceStore& store = host.store();
    if (reply.effect.storeChanged && store.lastWriteError() != WorkspaceStore::WriteError::none) {
        // Nothing the command did is kept: what it would have shown gives way to the failure.
        const bool busy = store.lastWriteError() == WorkspaceStore::WriteError::busy;
        reply = Reply();
        reply.effect.storeChanged = true;
        reply.effect.statusTexts = {core::OutcomeText::fixed(
            busy ? core::OutcomeText::fileBusy : core::OutcomeText::notWritten, host.translator())};
        reply.err(unwrittenSentence(store)).exit(ExitCode::failure);
    } else if (reply.effect.storeChanged && store.lastSetAside()) {
        reply.err("the workspace file " + store.file().string() + " could not be read ("
                  + WorkspaceStore::describeReadError(store.file(), 0) + "); it was kept as "
                  + store.lastSetAside()->string() + " and the change was made to "
                  + (store.loadFailed() ? "a new, empty list." : "the last list that could be read."));
    }
    if (reply.result.exitCode == ExitCode::ok)
        reply.result.out += reply.statusLines;
    if (reply.effect.storeChanged || !reply.effect.statusTexts.empty())
        host.changed(reply.effect);
    return reply.result;
}

} // namespace

void runCommand(const std::vector<std::string>& args, CommandHost& host, CommandDone done)
{
    auto parsed = parse(args);
    if (auto* reply = std::get_if<Reply>(&parsed))
        return done(reply->result);
    const Invocation& invocation = std::get<Invocation>(parsed);

    // Answers once, whenever and however the command ends.
    auto answered = std::make_shared<bool>(false);
    const Finish finish = [&host, done, answered](Reply reply) {
        if (*answered)
            return;
        *answered = true;
        done(conclude(std::move(reply), host));
    };
    dispatch(invocation, host, finish);
}

CommandResult runCommand(const std::vector<std::string>& args, CommandHost& host)
{
    // Shared with the command: a host that answered late would otherwise write into a gone frame.
    auto result = std::make_shared<std::optional<CommandResult>>();
    runCommand(args, host, [result](const CommandResult& r) { *result = r; });
    if (!*result) {
        return {ExitCode::failure, {},
                "vantrelctl: internal error: the command did not finish (this host answers later).\n"};
    }
    return **result;
}

bool needsNoHost(const std::vector<std::string>& args)
{
    return std::holds_alternative<Reply>(parse(args));
}

} // namespace vantrel::cli
