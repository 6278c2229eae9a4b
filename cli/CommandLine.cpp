/*
 * Turns the arguments of vantrelctl into an answer. `parse` reads them into an `Invocation`, or
 * into a finished `Reply` for help, the version and usage errors. `dispatch` then finds the
 * command's handler, and `runHandler` runs it with the chosen desktop scope set on the
 * `CommandHost`. A handler builds a `Reply` through the host's store and controller and hands it
 * to a `Finish` callback: at once, or later when an apply, a launch or an undo is done on the
 * host's event loop. Commands that change the store first wait on `whenStoreWritable`. `conclude`
 * swaps in a write failure when there was one, tells the host what changed and yields the
 * `CommandResult`. The `answered` flag in `runCommand` lets through only the first answer.
 */
#include "cli/CommandLine.h"

#include "cli/CommandHost.h"
#include "cli/JsonOutput.h"
#include "cli/Sentence.h"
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
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include <sys/stat.h>

namespace vantrel::cli {
namespace {

using core::DesktopScope;
using core::PermissionState;
using core::WorkspaceStore;
using core::OutcomeText::Translate;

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
    "  undo                           put back the windows the last apply moved\n"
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
    "8 apply: some windows could not be placed at their saved frames (undo: could not go back);\n"
    "9 undo: there is no apply to undo.\n";

// One row per command. The operand bounds are checked after the options have been read. The three
// flags say which command-specific options `parse` accepts for it; `--launch` has no flag and is
// accepted only by the name "apply".
struct CommandSyntax {
    std::string_view name;
    std::size_t minOperands;
    std::size_t maxOperands;
    bool json;      // accepts --json
    bool overwrite; // accepts --overwrite
    bool clear;     // accepts --clear
    std::string_view help;
};

// The handler table in `dispatch` is sized by this array, so a new row here needs a matching
// `Handler` row. Without one, the command parses but `dispatch` answers with an unknown-command
// usage error, because the leftover handler slot has an empty name.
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
    CommandSyntax{"undo", 0, 0, false, false, false,
                "Usage: vantrelctl undo\n"
                "\n"
                "Puts the windows that the last apply moved back where they were before it: an apply\n"
                "from the tray panel, a shortcut, a display change or vantrelctl, while the tray\n"
                "application runs; the last `vantrelctl apply` or `auto-apply` otherwise. Windows\n"
                "closed or moved by hand since then are left alone. One level: a second undo finds\n"
                "nothing to undo (exit status 9) until the next apply. Nothing is kept across a\n"
                "restart of the tray application. Exit status 8 when some windows could not go\n"
                "back, 6 when the display was lost meanwhile.\n"},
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

// Linear search, exact and case-sensitive on the command word. It returns a pointer into the
// constexpr array, or null for an unknown word, which `parse` reports as a usage error.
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
    // Stays null only while `parse` runs. Every `Invocation` that `parse` returns has a syntax,
    // and `dispatch` dereferences it without a check.
    const CommandSyntax* syntax = nullptr;
    std::vector<std::string> operands;
    bool json = false;
    bool overwrite = false;
    bool clear = false;
    bool launch = false;
    // Left empty when neither desktop option is given. `ScopeOverride` passes it on as is, so the
    // host's own setting applies.
    std::optional<DesktopScope> scope;
};

// A finished answer, produced while parsing (help, usage errors) or by a command.
class Reply {
public:
    // Adds a newline only when the text lacks one, so `out("a")` and `out("a\n")` print the same
    // single line. An empty text adds nothing at all, not a blank line.
    Reply& out(std::string_view line)
    {
        result.out.append(line);
        if (!line.empty() && line.back() != '\n')
            result.out.push_back('\n');
        return *this;
    }
    // Every error sentence gets the program prefix and exactly one newline. `usageError` appends
    // its hint line directly to `result.err` so that the hint carries no prefix.
    Reply& err(std::string_view sentence)
    {
        result.err.append("vantrelctl: ");
        result.err.append(sentence);
        result.err.push_back('\n');
        return *this;
    }
    // The last call wins. Commands call it after `err` so that the exit code matches the sentence
    // just written.
    Reply& exit(int code)
    {
        result.exitCode = code;
        return *this;
    }
    // A status text of the panel: remembered for the host, and printed (names in it escaped) when
    // the command succeeds. A failure is said once, by its sentence on stderr.
    Reply& status(std::string_view text)
    {
        // Skipping empty text lets callers pass an optional outcome text with `value_or("")`
        // without adding an empty status.
        if (text.empty())
            return *this;
        // Two copies are kept. The escaped line goes to stdout only if the command ends with exit
        // code ok (see `conclude`). The raw text always goes to the host through `effect`.
        statusLines.append(TerminalText::escaped(text)).push_back('\n');
        effect.statusTexts.emplace_back(text);
        return *this;
    }

    // `result` is what the user sees, and `effect` is what `conclude` hands to `host.changed`.
    // `statusLines` waits for `conclude` to decide whether it is printed.
    CommandResult result;
    CommandEffect effect;
    std::string statusLines;
};

// Receives the reply of a command that finishes later (an apply in the tray application).
using Finish = std::function<void(Reply)>;

// Writes two stderr lines: the given sentence, with the prefix, and a hint pointing to the
// command's own help, or to the top help when `syntax` is null (an unknown command or option
// before any command). It always exits with the usage code.
Reply usageError(std::string_view text, const CommandSyntax* syntax, Translate translate)
{
    Reply reply;
    reply.err(text);
    reply.result.err.append(
        syntax ? sentence(translate, QT_TRANSLATE_NOOP("vantrel", "使い方は「vantrelctl %1 --help」で確かめられます。"),
                          syntax->name)
               : sentence(translate, QT_TRANSLATE_NOOP("vantrel", "使い方は「vantrelctl --help」で確かめられます。")));
    reply.result.err.push_back('\n');
    reply.exit(ExitCode::usage);
    return reply;
}

// Help and the version are stdout only. No exit code is set here, so the `CommandResult` default
// stands.
Reply help(std::string_view text)
{
    Reply reply;
    reply.out(text);
    return reply;
}

// A field of a human-readable line, or a name or argument inside a sentence.
std::string field(std::string_view text)
{
    // Every name, id or title from the user, the store or a window goes through this before it
    // reaches a terminal line or a sentence.
    return TerminalText::escaped(text);
}

// The invocation, or the finished reply for help and usage errors.
std::variant<Invocation, Reply> parse(const std::vector<std::string>& args, Translate translate)
{
    // Two passes: first every argument is sorted into words or options, then the options are read
    // against the command. Because of this, options may stand before or after the command word, so
    // `--json list` and `list --json` are the same.
    Invocation invocation;
    bool wantsHelp = false;
    bool wantsVersion = false;
    bool optionsEnded = false;
    std::vector<std::string> words;
    std::vector<std::string> options;

    for (const std::string& arg : args) {
        // After a bare `--`, every argument is a word, even one starting with a dash. So `delete
        // -- -old` deletes the layout named "-old".
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            options.push_back(arg);
        } else {
            words.push_back(arg);
        }
    }

    // The first word picks the command, and all later words are operands. An unknown command word
    // fails before any option is looked at, so `bogus --help` gives a usage error, not help.
    if (!words.empty()) {
        invocation.syntax = findSyntax(words.front());
        if (!invocation.syntax)
            return usageError(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "「%1」というコマンドはありません。"),
                                       field(words.front())),
                              nullptr, translate);
        invocation.operands.assign(words.begin() + 1, words.end());
    }
    const CommandSyntax* syntax = invocation.syntax;

    // Options are read in order, and the first unknown one ends parsing. `list --bogus --help`
    // therefore gives a usage error, even though help was asked for.
    for (const std::string& option : options) {
        if (option == "--help" || option == "-h") {
            wantsHelp = true;
        } else if (option == "--version" && !syntax) {
            wantsVersion = true;
        } else if (option == "--all-desktops" || option == "--current-desktop") {
            const DesktopScope scope = option == "--all-desktops" ? DesktopScope::acrossDesktops
                                                                  : DesktopScope::currentOnly;
            // Repeating the same desktop option is accepted. Only the two opposite options
            // together are refused.
            if (invocation.scope && *invocation.scope != scope)
                return usageError(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "--all-desktops と --current-desktop は一緒に指定できません。")),
                                  syntax, translate);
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
            return usageError(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "コマンド %1 に「%2」というオプションはありません。"),
                                       syntax->name, field(option)),
                              syntax, translate);
        } else {
            return usageError(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "「%1」というオプションはありません。"),
                                       field(option)),
                              nullptr, translate);
        }
    }

    // Help is checked before the version, the command and the operand counts. So `save --help`
    // shows the save help even without a NAME.
    if (wantsHelp)
        return help(syntax ? syntax->help : topHelp);
    // The version macro is joined to the literals at compile time, so the reply text is fixed.
    if (wantsVersion)
        return help("vantrelctl " VANTREL_VERSION "\n");
    if (!syntax)
        return usageError(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "コマンドが指定されていません。")), nullptr,
                          translate);

    std::size_t minOperands = syntax->minOperands;
    std::size_t maxOperands = syntax->maxOperands;
    // `shortcut` has two forms. With `--clear` it takes exactly NAME; otherwise NAME and COMBO.
    // `shortcut a ctrl+alt+1 --clear` has 2 operands against a maximum of 1 and reports
    // `ctrl+alt+1` as extra.
    if (syntax->name == "shortcut") {
        // NAME COMBO, or NAME --clear.
        minOperands = maxOperands = invocation.clear ? 1 : 2;
    }
    const std::size_t count = invocation.operands.size();
    if (count < minOperands)
        return usageError(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "コマンド %1 には引数が足りません。"), syntax->name),
                          syntax, translate);
    // Names the first surplus operand. For `delete my layout` the operands are "my" and "layout",
    // the maximum is 1, and index 1 gives "layout", with the hint to quote names that contain
    // spaces.
    if (count > maxOperands) {
        return usageError(
            sentence(translate,
                     QT_TRANSLATE_NOOP("vantrel", "余分な引数「%1」があります（空白を含む名前は引用符で囲んでください）。"),
                     field(invocation.operands[maxOperands])),
            syntax, translate);
    }
    return invocation;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of the commands

const core::Workspace* findExact(const WorkspaceStore& store, std::string_view name)
{
    // Returns the first layout whose name `canonicallyEqual` matches. The result points into the
    // store's list, which is why `applyCommand` copies the layout before waiting.
    for (const core::Workspace& workspace : store.workspaces()) {
        if (core::text::canonicallyEqual(workspace.name, name))
            return &workspace;
    }
    return nullptr;
}

void reportNotFound(Reply& reply, const WorkspaceStore& store, std::string_view name, Translate translate)
{
    // A similar existing name, as the store suggests it, is offered first. Then an empty store
    // gets its own wording. Every path ends with exit code `notFound`.
    if (auto similar = store.existingName(name)) {
        reply.err(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "「%1」という名前の配置はありません。「%2」のことですか？"),
                           field(name), field(*similar)));
    } else if (store.workspaces().empty()) {
        reply.err(sentence(translate,
                           QT_TRANSLATE_NOOP("vantrel", "「%1」という名前の配置はありません。保存した配置はまだありません。"),
                           field(name)));
    } else {
        reply.err(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "「%1」という名前の配置はありません。"), field(name)));
    }
    reply.exit(ExitCode::notFound);
}

// Why the workspace file could not be read, said of the file (`error` 0: it is no layout list).
std::string readProblem(const std::filesystem::path& file, int error, Translate translate)
{
    // Error 0 is the store's code for a file that was read but is not a layout list, so it gets
    // its own sentence instead of `strerror(0)`.
    if (error == 0)
        return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 は配置のリストとして読めません"), file.string());
    if (error == EISDIR)
        return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 はディレクトリです"), file.string());
    // `notRegularFile` is not an errno. The file is looked at again with `stat` to name its kind:
    // FIFO, socket or device. If `stat` fails or the kind is another one, the generic "not a
    // regular file" sentence is used.
    if (error == WorkspaceStore::notRegularFile) {
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0) {
            if (S_ISFIFO(status.st_mode))
                return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 は名前付きパイプ（FIFO）で、通常のファイルではありません"),
                                file.string());
            if (S_ISSOCK(status.st_mode))
                return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 はソケットで、通常のファイルではありません"),
                                file.string());
            if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
                return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 はデバイスで、通常のファイルではありません"),
                                file.string());
        }
        return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 は通常のファイルではありません"), file.string());
    }
    // The `strerror` text sits inside a sentence in parentheses, so its first letter is lowered.
    // "No such file or directory" becomes "no such file or directory".
    std::string reason = std::strerror(error);
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 を読み込めません（%2）"), file.string(), reason);
}

// Wraps `readProblem` with the errno of the last load. The sentence also says the file was left as
// it is.
std::string unreadableSentence(const WorkspaceStore& store, Translate translate)
{
    return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "配置ファイル %1。ファイルはそのままにしてあります。"),
                    readProblem(store.file(), store.loadErrno(), translate));
}

// Read-only commands and commands that need the saved layouts stop here when the file could not be
// read: an empty list would otherwise look like "nothing saved".
bool stopOnUnreadableStore(Reply& reply, const WorkspaceStore& store, Translate translate)
{
    // Returns true after writing the failure and exit code `failure` into `reply`. The caller must
    // then return that reply without going on.
    if (!store.loadFailed())
        return false;
    reply.err(unreadableSentence(store, translate)).exit(ExitCode::failure);
    return true;
}

std::string tooLongSentence(bool newName, Translate translate)
{
    // The limit is read from the store, so the message follows `maxNameLength`. `newName` picks
    // the wording for `rename`.
    const std::string limit = std::to_string(WorkspaceStore::maxNameLength);
    return newName ? sentence(translate, QT_TRANSLATE_NOOP("vantrel", "新しい名前が%1文字を超えています。配置の名前は%1文字までです。"), limit)
                   : sentence(translate, QT_TRANSLATE_NOOP("vantrel", "名前が%1文字を超えています。配置の名前は%1文字までです。"), limit);
}

// The layout of exactly `name` in a readable store; null after the reply has said why not.
const core::Workspace* namedWorkspace(Reply& reply, WorkspaceStore& store, std::string_view name, Translate translate)
{
    // An unreadable file answers first, before any lookup, so that a failed load is not reported
    // as a missing layout.
    if (stopOnUnreadableStore(reply, store, translate))
        return nullptr;
    const core::Workspace* workspace = findExact(store, name);
    // A layout just added to the file by hand or by another program may not have been read yet
    // (the running application follows the file a moment later): read it again before saying no.
    if (!workspace && store.reload()) {
        // Marks the list as changed so that `conclude` passes the reread list on to the host
        // through `host.changed`.
        reply.effect.storeChanged = true;
        workspace = findExact(store, name);
    }
    if (!workspace)
        reportNotFound(reply, store, name, translate);
    return workspace;
}

void reportNeedsWindowSystem(Reply& reply, PermissionState state, CommandHost& host)
{
    const core::OutcomeText::Translate translate = host.translator();
    if (const auto unsupported = host.unsupportedDesktop()) {
        // The status text reaches the host through `effect`. It is not printed, because the exit
        // code set below is not ok.
        reply.status(platform::UnsupportedDesktop::statusText(*unsupported, translate));
        reply.err(sentence(translate,
                           QT_TRANSLATE_NOOP("vantrel", "ウィンドウを読み取ることも動かすこともできません。このデスクトップ（Wayland の %1）にはまだ対応していません。Wayland ではウィンドウの一覧と移動はコンポジターにしかできず、Layout Vantrel が対応しているのは X11 のウィンドウマネージャーと %2 です。"),
                           platform::UnsupportedDesktop::desktopLabel(*unsupported), platform::supportedWaylandDesktops()))
            .exit(ExitCode::unsupportedDesktop);
        return;
    }
    if (state == PermissionState::needsAccessibility)
        reply.status(core::OutcomeText::fixed(core::OutcomeText::needsPermission, translate));
    if (const auto problem = host.windowSystemProblem()) {
        reply.err(sentence(translate,
                           QT_TRANSLATE_NOOP("vantrel", "Wayland のセッションでウィンドウを読み取ることも動かすこともできません: %1。"),
                           *problem))
            .exit(ExitCode::noWindowSystem);
        return;
    }
    reply.err(sentence(translate,
                       QT_TRANSLATE_NOOP("vantrel", "ウィンドウを読み取ることも動かすこともできません。X のディスプレイ（$DISPLAY）を開けないか、_NET_CLIENT_LIST と _NET_MOVERESIZE_WINDOW に対応した EWMH のウィンドウマネージャーが動いていません。")))
        .exit(ExitCode::noWindowSystem);
}

void reportRefused(Reply& reply, CommandHost& host)
{
    // Adds a status line naming the shortcuts the controller could not register, when
    // `refusedShortcuts` yields a text. It sets no exit code.
    if (auto text = core::OutcomeText::refusedShortcuts(host.controller().refusedShortcuts(),
                                                        host.translator()))
        reply.status(*text);
}

// ---------------------------------------------------------------------------------------------
// Commands

Reply listCommand(const Invocation& invocation, CommandHost& host)
{
    // Read-only. It answers from the list in memory and stops only when the last load failed.
    Reply reply;
    const WorkspaceStore& store = host.store();
    if (stopOnUnreadableStore(reply, store, host.translator()))
        return reply;

    if (invocation.json) {
        // The callback adds each shortcut's display text next to its key code. The encoding comes
        // back empty when a coordinate cannot be written as JSON, which becomes exit code
        // `failure` with nothing on stdout.
        const auto text = core::WorkspaceJson::encode(
            store.workspaces(), [](const core::KeyCombo& combo) { return combo.displayString(); });
        if (!text)
            return reply
                .err(sentence(host.translator(),
                              QT_TRANSLATE_NOOP("vantrel", "保存した配置に、JSON で表せない座標があります。")))
                .exit(ExitCode::failure);
        reply.out(*text);
        return reply;
    }
    for (const core::Workspace& workspace : store.workspaces()) {
        // One line per layout in store order: escaped name, window count and shortcut text,
        // separated by tabs. A layout with 3 windows and no shortcut gives `name<TAB>3<TAB>-`.
        reply.out(field(workspace.name) + "\t" + std::to_string(workspace.windows.size()) + "\t"
                  + (workspace.hotKey ? workspace.hotKey->displayString() : std::string("-")));
    }
    return reply;
}

Reply windowsCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    // The window system must be ready before any window is read. Otherwise the reply explains why,
    // and nothing is listed.
    const PermissionState state = host.controller().ensureReady();
    if (state != PermissionState::ready) {
        reportNeedsWindowSystem(reply, state, host);
        return reply;
    }

    // Only the current-desktop scope asks for the on-screen list. Every other scope takes all live
    // windows with no on-screen list, so nothing is filtered.
    const bool currentOnly = host.scope() == DesktopScope::currentOnly;
    CommandHost::WindowsOnScreen listing =
        currentOnly ? host.windowsAndOnScreen() : CommandHost::WindowsOnScreen{host.liveWindows(), std::nullopt};
    std::vector<core::LiveWindow>& windows = listing.windows;
    if (currentOnly && !windows.empty()) {
        // The same filter a save applies: with no on-screen list every window counts.
        const auto& onScreen = listing.onScreen;
        // A missing or empty on-screen list keeps every window, as a save does.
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
        // The frame is printed by `JsonOutput::plainRect` in the help's `x,y widthxheight` form,
        // between the escaped id, application id and title.
        reply.out(field(window.id) + "\t" + field(window.bundleID) + "\t" + JsonOutput::plainRect(window.frame)
                  + "\t" + field(window.title));
    }
    return reply;
}

Reply displaysCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const std::vector<core::DisplayInfo> displays = host.displays();
    // The window system is checked only when no display was found, so a working session with
    // displays never pays for `ensureReady`.
    if (displays.empty()) {
        // No display at all usually means no X server; tell that apart from an empty list.
        const PermissionState state = host.controller().ensureReady();
        if (state != PermissionState::ready) {
            reportNeedsWindowSystem(reply, state, host);
            return reply;
        }
    }
    // An empty but ready display list prints nothing and keeps exit code ok.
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
    // The length is checked before the controller is asked, so a name that is too long never
    // reaches the store. It shares exit code `notFound` with an empty name.
    if (!WorkspaceStore::nameFits(name))
        return reply.err(tooLongSentence(false, translate)).exit(ExitCode::notFound);

    core::WorkspaceController& controller = host.controller();
    const core::SaveOutcome outcome =
        invocation.overwrite ? controller.save(name) : controller.requestSave(name);

    // Only `Saved` changes the file. The remaining `else` below is the empty-name outcome.
    if (std::holds_alternative<core::SaveOutcome::Saved>(outcome.value)) {
        reply.effect.storeChanged = true;
        reply.status(core::OutcomeText::forSave(outcome, translate).value_or(""));
        reportRefused(reply, host);
    } else if (const auto* existing = std::get_if<core::SaveOutcome::NeedsOverwrite>(&outcome.value)) {
        reply.err(sentence(translate,
                           QT_TRANSLATE_NOOP("vantrel", "「%1」という名前の配置はすでにあります。ウィンドウを置き換えるには --overwrite を付けてください（ショートカットはそのままです）。"),
                           field(existing->existing)))
            .exit(ExitCode::nameExists);
    } else if (const auto* missing = std::get_if<core::SaveOutcome::NeedsPermission>(&outcome.value)) {
        reportNeedsWindowSystem(reply, missing->state, host);
    } else {
        reply.err(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "名前が空です。"))).exit(ExitCode::notFound);
    }
    return reply;
}

void reportApply(Reply& reply, const core::ApplyOutcome& outcome, CommandHost& host)
{
    // A missing window system ends the report here, with no apply status.
    if (const auto* missing = std::get_if<core::ApplyOutcome::NeedsPermission>(&outcome.value)) {
        reportNeedsWindowSystem(reply, missing->state, host);
        return;
    }
    // Every other outcome leaves its status text, but it is printed only when no exit code is set
    // below. An `Applied` outcome with `notPlaced` 0 ends with exit ok and prints it.
    reply.status(core::OutcomeText::forApply(outcome, host.translator()));
    if (const auto* lost = std::get_if<core::ApplyOutcome::WindowSystemLost>(&outcome.value)) {
        reply.err(sentence(host.translator(),
                           QT_TRANSLATE_NOOP("vantrel", "「%1」を適用している間に X のディスプレイとの接続が切れました。それまでに動かせなかったウィンドウはそのままです。"),
                           field(lost->name)))
            .exit(ExitCode::noWindowSystem);
    } else if (const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value);
               applied && applied->notPlaced > 0) {
        // The count selects the plural form through `countedSentence`, and the layout name fills
        // the first placeholder. Its exit code 8 replaces the ok state of an apply that otherwise
        // ran.
        reply.err(countedSentence(host.translator(),
                                  QT_TRANSLATE_N_NOOP("vantrel", "「%1」の%nウィンドウを保存した位置と大きさに置けませんでした（サイズの指定かウィンドウマネージャーに止められたか、その間に閉じられました）。"),
                                  applied->notPlaced, field(applied->name)))
            .exit(ExitCode::notPlaced);
    }
}

void reportLaunch(Reply& reply, const core::LaunchOutcome& launched, CommandHost& host)
{
    // The launch status replaces the apply status. Each application without a desktop entry and
    // each one that failed to start gets its own stderr line. No exit code is set.
    reply.status(core::OutcomeText::forLaunch(launched, host.translator()));
    for (const std::string& id : launched.notFound) {
        reply.err(sentence(host.translator(),
                           QT_TRANSLATE_NOOP("vantrel", "XDG のアプリケーションフォルダーに「%1」のデスクトップエントリがないため、起動しませんでした。"),
                           field(id)));
    }
    for (const std::string& id : launched.notStarted)
        reply.err(sentence(host.translator(),
                           QT_TRANSLATE_NOOP("vantrel", "アプリ「%1」をデスクトップエントリから起動できませんでした。"), field(id)));
}

// The tray application never waits for the window manager: the moves (and with --launch the
// started applications' windows) finish on its event loop, and the reply goes out then.
void applyCommand(const Invocation& invocation, CommandHost& host, Finish finish)
{
    // Finds the layout, rereading the file once on a miss. Failure answers at once through
    // `finish`.
    Reply reply;
    const core::Workspace* workspace =
        namedWorkspace(reply, host.store(), invocation.operands.at(0), host.translator());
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
            // Without `--launch`, or when the apply did not reach `Applied`, only the apply
            // outcome is reported.
            if (!launch || !applied) {
                Reply reply;
                reply.effect.storeChanged = reread;
                reportApply(reply, outcome, host);
                return finish(std::move(reply));
            }
            // Starts only what is still missing after the windows in `applied->moved`. When no
            // launch outcome comes back, the earlier apply outcome is reported instead. With a
            // launch outcome, only the launch is reported.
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
    // An unreadable file could otherwise look like "no layout for these displays".
    if (stopOnUnreadableStore(reply, store, host.translator()))
        return finish(std::move(reply));
    // When auto-apply is off in the host, the reply says so without setting an exit code, and
    // nothing is applied.
    if (!host.autoApplyEnabled()) {
        reply.err(sentence(host.translator(),
                           QT_TRANSLATE_NOOP("vantrel", "実行中のアプリで自動適用がオフになっているため、何も適用しませんでした。")));
        return finish(std::move(reply));
    }
    const std::vector<core::DisplayInfo> displays = host.displays();
    // The displays are read once and passed down, so the error below names the same set the
    // controller matched against. The callback answers when the apply ends.
    const bool applying = host.controller().applyAfterDisplayChangeAsync(
        displays, true,
        [&host, finish](const core::ApplyOutcome& outcome) {
            Reply reply;
            reportApply(reply, outcome, host);
            finish(std::move(reply));
        },
        host.scope());
    // A false return means nothing was started, so this function answers itself. Should the
    // callback also answer, the `answered` flag in `runCommand` drops the second reply.
    if (!applying) {
        std::string signature;
        // Joins the display identifiers with ", ". Two identifiers `A` and `B` give `A, B`, and no
        // display at all gives an empty string, which picks the no-display sentence.
        for (const std::string& uuid : core::signature(displays))
            signature += (signature.empty() ? "" : ", ") + uuid;
        reply.err(signature.empty()
                      ? sentence(host.translator(),
                                 QT_TRANSLATE_NOOP("vantrel", "ディスプレイがつながっていないため、適用する配置がありません。"))
                      : sentence(host.translator(),
                                 QT_TRANSLATE_NOOP("vantrel", "いまつながっているディスプレイ（%1）に保存した配置はありません。"),
                                 signature))
            .exit(ExitCode::notFound);
        finish(std::move(reply));
    }
}

void undoCommand(const Invocation&, CommandHost& host, Finish finish)
{
    // The undo always answers from its callback. There is no scope argument, so the command's
    // desktop option has no effect here.
    host.controller().undoLastApplyAsync([&host, finish](const core::UndoOutcome& outcome) {
        Reply reply;
        const auto translate = host.translator();
        if (const auto* missing = std::get_if<core::UndoOutcome::NeedsPermission>(&outcome.value)) {
            reportNeedsWindowSystem(reply, missing->state, host);
            return finish(std::move(reply));
        }
        // The status is kept for every outcome except a missing window system. On the three
        // failures below, only the host shows it.
        reply.status(core::OutcomeText::forUndo(outcome, translate));
        // Exit 9 for nothing to undo, 6 for a lost window system, and 8 when some windows could
        // not go back. A full restore keeps exit ok.
        if (std::holds_alternative<core::UndoOutcome::NothingToUndo>(outcome.value)) {
            reply.err(sentence(translate,
                               QT_TRANSLATE_NOOP("vantrel", "元に戻す適用はありません。元に戻せるのは、最後の適用でウィンドウを動かした分だけです。")))
                .exit(ExitCode::nothingToUndo);
        } else if (const auto* lost = std::get_if<core::UndoOutcome::WindowSystemLost>(&outcome.value)) {
            reply.err(sentence(translate,
                               QT_TRANSLATE_NOOP("vantrel", "「%1」の適用を元に戻している間に、ウィンドウシステムとの接続が切れました。"),
                               field(lost->name)))
                .exit(ExitCode::noWindowSystem);
        } else if (const auto* restored = std::get_if<core::UndoOutcome::Restored>(&outcome.value);
                   restored && restored->notPlaced > 0) {
            reply.err(countedSentence(translate,
                                      QT_TRANSLATE_N_NOOP("vantrel", "「%1」の適用の前の位置と大きさに%nウィンドウを戻せませんでした（サイズの指定かウィンドウマネージャーに止められたか、その間に閉じられました）。"),
                                      restored->notPlaced, field(restored->name)))
                .exit(ExitCode::notPlaced);
        }
        finish(std::move(reply));
    });
}

Reply renameCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    WorkspaceStore& store = host.store();
    const auto translate = host.translator();
    // The controller's rename result drives everything below, but an unreadable file is reported
    // first.
    if (stopOnUnreadableStore(reply, store, translate))
        return reply;
    const std::string& oldName = invocation.operands.at(0);
    const std::string& newName = invocation.operands.at(1);

    // Each result maps to one reply. `unchanged` leaves the reply empty and does not mark the
    // store as changed, so `conclude` neither tells the host nor checks write errors.
    switch (host.controller().rename(oldName, newName)) {
    case WorkspaceStore::RenameResult::renamed:
        reply.effect.storeChanged = true;
        reportRefused(reply, host);
        // The status uses the trimmed new name, the form the store keeps.
        reply.status(core::OutcomeText::renamed(oldName, core::text::trimmed(newName), translate));
        break;
    case WorkspaceStore::RenameResult::unchanged:
        break;
    case WorkspaceStore::RenameResult::invalidName:
        // `invalidName` covers two cases, told apart here: a name empty after trimming, or one
        // over the length limit. Both exit with `notFound`.
        reply.err(core::text::trimmed(newName).empty()
                      ? sentence(translate, QT_TRANSLATE_NOOP("vantrel", "新しい名前が空です。"))
                      : tooLongSentence(true, translate))
            .exit(ExitCode::notFound);
        break;
    case WorkspaceStore::RenameResult::notFound:
        reportNotFound(reply, store, oldName, translate);
        break;
    case WorkspaceStore::RenameResult::nameTaken:
        // Both a status for the host and a stderr sentence with exit code `conflict` (5) are
        // given.
        reply.status(core::OutcomeText::fixed(core::OutcomeText::nameTaken, translate));
        reply.err(sentence(translate,
                           QT_TRANSLATE_NOOP("vantrel", "「%1」という名前の配置がすでにあります（大文字と小文字は区別しません）。"),
                           field(core::text::trimmed(newName))))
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
    if (!namedWorkspace(reply, host.store(), name, host.translator()))
        return reply;
    // The user's text, not the found layout's stored name, is passed to the controller.
    host.controller().deleteWorkspace(name);
    reply.effect.storeChanged = true;
    reportRefused(reply, host);
    return reply;
}

Reply shortcutCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const std::string& name = invocation.operands.at(0);
    const auto translate = host.translator();
    std::optional<core::KeyCombo> combo;
    // The combination is parsed before the file is looked at, so a malformed combination is a
    // usage error (exit 2) even when the file is unreadable.
    if (!invocation.clear) {
        const std::string& text = invocation.operands.at(1);
        combo = core::KeyCombo::parse(text);
        if (!combo) {
            return usageError(
                sentence(translate,
                         QT_TRANSLATE_NOOP("vantrel", "「%1」はキーの組み合わせではありません。修飾キー（shift、ctrl、alt、super）を一つ以上とキーを一つ、shift+super+1 や ctrl+alt+left のように + でつないでください。"),
                         field(text)),
                invocation.syntax, translate);
        }
    }

    WorkspaceStore& store = host.store();
    if (stopOnUnreadableStore(reply, store, translate))
        return reply;

    // Looked up before the assignment, which would exclude this layout from the search.
    const auto holder = combo ? store.conflict(*combo, name) : std::nullopt;
    const core::HotKeyOutcome outcome = host.controller().assignHotKey(combo, name);

    if (const auto* conflict = std::get_if<core::HotKeyOutcome::Conflict>(&outcome.value)) {
        // A conflict leaves the panel's conflict status for the host and exits with code
        // `conflict` (5).
        reply.status(core::OutcomeText::conflict(conflict->combo, conflict->holder, translate));
        reply.err(holder ? sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 はすでに「%2」のショートカットです。"),
                                    conflict->combo.displayString(), field(holder->name))
                         : sentence(translate, QT_TRANSLATE_NOOP("vantrel", "%1 はすでにほかの配置のショートカットです。"),
                                    conflict->combo.displayString()))
            .exit(ExitCode::conflict);
    } else if (std::holds_alternative<core::HotKeyOutcome::NotFound>(outcome.value)) {
        reportNotFound(reply, store, name, translate);
    } else if (const auto* typing = std::get_if<core::HotKeyOutcome::TakesOverTyping>(&outcome.value)) {
        // A combination that would take a typing key away is refused with exit code `usage` (2),
        // as the help text says.
        reply.err(sentence(translate,
                           QT_TRANSLATE_NOOP("vantrel", "%1 にすると、そのキーがどこでも文字の入力に使えなくなります。ctrl、alt か super を加えるか、shift+f12 のように文字を入力しないキーを使ってください。"),
                           typing->combo.displayString()))
            .exit(ExitCode::usage);
    } else {
        // Any other outcome is success, including `--clear`, so the file changed and the host must
        // hear of it.
        reply.effect.storeChanged = true;
        reportRefused(reply, host);
        const auto& refused = host.controller().refusedShortcuts();
        // Only a combination just set is checked. The refused list holds layout names, and a match
        // means the key was saved but another program holds it. That still exits with `conflict`.
        const bool ownRefused = combo && std::any_of(refused.begin(), refused.end(), [&](const std::string& n) {
                                    return core::text::canonicallyEqual(n, name);
                                });
        if (ownRefused) {
            reply.err(sentence(translate,
                               QT_TRANSLATE_NOOP("vantrel", "%1 を配置に保存しましたが、このキーの組み合わせはほかのプログラムが使っているため、そのプログラムが手放すまで働きません。"),
                               combo->displayString()))
                .exit(ExitCode::conflict);
        }
    }
    return reply;
}

Reply previewCommand(const Invocation& invocation, CommandHost& host)
{
    Reply reply;
    const core::Workspace* workspace =
        namedWorkspace(reply, host.store(), invocation.operands.at(0), host.translator());
    if (!workspace)
        return reply;
    // Built against the displays connected now. A saved display that is not connected still gets a
    // block, marked as such.
    const auto preview = core::LayoutPreview::build(*workspace, host.previewDisplays());
    if (invocation.json) {
        reply.out(JsonOutput::preview(preview));
        return reply;
    }
    for (const core::PreviewDisplay& display : preview) {
        std::string line = field(display.uuid);
        // A disconnected display shows "not connected" in place of its aspect ratio, main mark and
        // name.
        if (!display.isConnected)
            line += "\tnot connected";
        else
            line += "\taspect ratio " + JsonOutput::plainNumber(display.aspectRatio, 3) + "\t"
                + (display.isMain ? "main" : "-") + "\t" + field(display.name);
        reply.out(line);
        for (const core::PreviewWindow& window : display.windows) {
            const core::Rect& f = window.normalizedFrame;
            // The indented lines give each window's frame as fractions of its display, as the
            // preview help describes, followed by the application and the title.
            reply.out("  x " + JsonOutput::plainNumber(f.x, 3) + " y " + JsonOutput::plainNumber(f.y, 3) + " width "
                      + JsonOutput::plainNumber(f.width, 3) + " height " + JsonOutput::plainNumber(f.height, 3)
                      + "\t" + field(window.appName) + "\t" + field(window.title));
        }
    }
    return reply;
}

// Each command either answers at once or hands its reply to `finish` when it is done.
struct Handler {
    // `now` answers at once, and `later` hands its reply to `Finish` when done. `runHandler`
    // prefers `later` when it is set.
    std::string_view name;
    Reply (*now)(const Invocation&, CommandHost&);
    void (*later)(const Invocation&, CommandHost&, Finish);
    // True for commands that write the file. `dispatch` then waits on `whenStoreWritable` before
    // running them.
    bool changesStore = false;
};

// Clears the per-command scope however the command ends.
class ScopeOverride {
public:
    // Sets the override on construction and clears it on destruction, also when a handler throws.
    // For a `later` handler, the override ends when `runHandler` returns, not when the command
    // answers.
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
    // The override lives only inside this block. Asynchronous commands must read `host.scope()`
    // before they return.
    try {
        ScopeOverride scope(host, invocation.scope);
        if (handler.later)
            return handler.later(invocation, host, finish);
        // A `now` handler's reply goes straight to `finish`, inside the override.
        return finish(handler.now(invocation, host));
    } catch (const std::exception& error) {
        // The core reports outcomes, not exceptions; this only catches the unforeseen (such as
        // running out of memory) so that the host survives it.
        Reply reply;
        // Only exceptions thrown before a handler returns land here. Those thrown later inside
        // asynchronous callbacks are outside this `try`. If `finish` had already answered, the
        // `answered` flag drops this reply.
        reply.err(sentence(host.translator(), QT_TRANSLATE_NOOP("vantrel", "内部エラー: %1"), error.what()))
            .exit(ExitCode::failure);
        finish(std::move(reply));
    }
}

void dispatch(const Invocation& invocation, CommandHost& host, const Finish& finish)
{
    // Built once on first use, with one row per command name. Each row sets exactly one of `now`
    // and `later`.
    static const std::array<Handler, commandSyntaxes.size()> handlers{{
        {"list", listCommand, nullptr},
        {"windows", windowsCommand, nullptr},
        {"displays", displaysCommand, nullptr},
        {"save", saveCommand, nullptr, true},
        {"apply", nullptr, applyCommand},
        {"auto-apply", nullptr, autoApplyCommand},
        {"undo", nullptr, undoCommand},
        {"rename", renameCommand, nullptr, true},
        {"delete", deleteCommand, nullptr, true},
        {"shortcut", shortcutCommand, nullptr, true},
        {"preview", previewCommand, nullptr},
    }};
    for (const Handler& handler : handlers) {
        // Matches by name, so the order of rows need not follow `commandSyntaxes`.
        if (handler.name != invocation.syntax->name)
            continue;
        if (!handler.changesStore)
            return runHandler(handler, invocation, host, finish);
        // Reads answer from the list in memory at once; a change may wait for the lock.
        return host.whenStoreWritable(
            [&handler, invocation, &host, finish] { runHandler(handler, invocation, host, finish); });
    }
    // Reached only when a command row in `commandSyntaxes` has no matching handler.
    finish(usageError(sentence(host.translator(), QT_TRANSLATE_NOOP("vantrel", "不明なコマンドです。")), nullptr,
                      host.translator()));
}

// Why the change of the last command is not in the file, as what it is: another writer holding
// the lock is not a disk problem.
std::string unwrittenSentence(const WorkspaceStore& store, Translate translate)
{
    // An errno of 0 means the store gave no system error, so a fixed "cause unknown" text is used
    // instead of `strerror(0)`.
    const std::string file = store.file().string();
    const std::string reason = store.lastWriteErrno() != 0 ? std::strerror(store.lastWriteErrno())
                                                           : sentence(translate, QT_TRANSLATE_NOOP("vantrel", "原因不明のエラー"));
    switch (store.lastWriteError()) {
    case WorkspaceStore::WriteError::busy:
        // The wait is shown in whole seconds by integer division of the patience count. A count of
        // 5000 gives 5, and 1500 gives 1.
        return sentence(translate,
                        QT_TRANSLATE_NOOP("vantrel", "ほかのプログラムが配置ファイル %1 を%2秒間ロックしていたため、変更は保存されませんでした。もう一度試してください。"),
                        file, std::to_string(WorkspaceStore::defaultLockPatience.count() / 1000));
    case WorkspaceStore::WriteError::locking:
        return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "ロックファイル %1 を使えませんでした（%2）。変更は保存されませんでした。"),
                        WorkspaceStore::lockFileFor(store.file()).string(), reason);
    case WorkspaceStore::WriteError::reading:
        return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "配置ファイル %1。変更は保存されませんでした。"),
                        readProblem(store.file(), store.lastWriteErrno(), translate));
    case WorkspaceStore::WriteError::encoding:
        return sentence(translate,
                        QT_TRANSLATE_NOOP("vantrel", "保存した配置に JSON で表せない座標があるため、変更は保存されませんでした。"));
    case WorkspaceStore::WriteError::nameTooLong:
        return sentence(translate,
                        QT_TRANSLATE_NOOP("vantrel", "名前が%1文字を超えています。配置の名前は%1文字までです。何も保存されませんでした。"),
                        std::to_string(WorkspaceStore::maxNameLength));
    case WorkspaceStore::WriteError::keepingUnreadable:
        return sentence(translate,
                        QT_TRANSLATE_NOOP("vantrel", "読み込めない配置ファイル %1 を別名で残せませんでした（%2）。内容を失わないよう、変更は保存しませんでした。"),
                        file, reason);
    // A plain write failure and `none` share the generic sentence after the switch.
    case WorkspaceStore::WriteError::writing:
    case WorkspaceStore::WriteError::none:
        break;
    }
    return sentence(translate, QT_TRANSLATE_NOOP("vantrel", "配置ファイル %1 に書き込めませんでした（%2）。変更は保存されませんでした。"),
                    file, reason);
}

// A finished command's reply as the user sees it, after the host has heard what changed.
CommandResult conclude(Reply reply, CommandHost& host)
{
    // A command that changed the store is judged by the store's last write. A write error throws
    // away everything the command said and leaves only the failure, with exit code `failure` and
    // the busy or not-written status.
    const WorkspaceStore& store = host.store();
    if (reply.effect.storeChanged && store.lastWriteError() != WorkspaceStore::WriteError::none) {
        // Nothing the command did is kept: what it would have shown gives way to the failure.
        const bool busy = store.lastWriteError() == WorkspaceStore::WriteError::busy;
        reply = Reply();
        // `storeChanged` is kept true so that the host still rereads and shows the failure status.
        reply.effect.storeChanged = true;
        reply.effect.statusTexts = {core::OutcomeText::fixed(
            busy ? core::OutcomeText::fileBusy : core::OutcomeText::notWritten, host.translator())};
        reply.err(unwrittenSentence(store, host.translator())).exit(ExitCode::failure);
    } else if (reply.effect.storeChanged && store.lastSetAside()) {
        reply.err(store.loadFailed()
                      ? sentence(host.translator(),
                                 QT_TRANSLATE_NOOP("vantrel", "配置ファイル %1 は配置のリストとして読めないため %2 として残し、新しい空の一覧に変更を加えました。"),
                                 store.file().string(), store.lastSetAside()->string())
                      : sentence(host.translator(),
                                 QT_TRANSLATE_NOOP("vantrel", "配置ファイル %1 は配置のリストとして読めないため %2 として残し、最後に読めた一覧に変更を加えました。"),
                                 store.file().string(), store.lastSetAside()->string()));
    }
    // Status lines reach stdout only on success. On failure, the stderr sentence alone tells the
    // user.
    if (reply.result.exitCode == ExitCode::ok)
        reply.result.out += reply.statusLines;
    // The host is told only when there is something to tell.
    if (reply.effect.storeChanged || !reply.effect.statusTexts.empty())
        host.changed(reply.effect);
    return reply.result;
}

} // namespace

void runCommand(const std::vector<std::string>& args, CommandHost& host, CommandDone done)
{
    // Help, the version and usage errors answer here, without dispatching to the host.
    auto parsed = parse(args, host.translator());
    if (auto* reply = std::get_if<Reply>(&parsed))
        return done(reply->result);
    // A reference into the local `parsed`. `dispatch` copies it into any closure that runs after
    // this function returns.
    const Invocation& invocation = std::get<Invocation>(parsed);

    // Answers once, whenever and however the command ends.
    auto answered = std::make_shared<bool>(false);
    // `done` is captured by value so that it outlives this frame, while `host` is captured by
    // reference. The shared flag makes the first answer final, whichever path gives it.
    const Finish finish = [&host, done, answered](Reply reply) {
        if (*answered)
            return;
        *answered = true;
        done(conclude(std::move(reply), host));
    };
    dispatch(invocation, host, finish);
}

// The synchronous form. It works only with a host that answers before returning. Otherwise the
// result is still empty here, and a fixed internal error with exit code `failure` is returned.
CommandResult runCommand(const std::vector<std::string>& args, CommandHost& host)
{
    // Shared with the command: a host that answered late would otherwise write into a gone frame.
    auto result = std::make_shared<std::optional<CommandResult>>();
    // The result slot is shared with the callback, so a late answer writes into a slot that still
    // exists rather than into this returned frame.
    runCommand(args, host, [result](const CommandResult& r) { *result = r; });
    if (!*result) {
        return {ExitCode::failure, {},
                "vantrelctl: "
                    + sentence(host.translator(),
                               QT_TRANSLATE_NOOP("vantrel", "内部エラー: コマンドが終わりませんでした（このホストは後で答えます）。"))
                    + "\n"};
    }
    return **result;
}

bool needsNoHost(const std::vector<std::string>& args)
{
    // True exactly when parsing alone answers (help, the version or a usage error). Those need no
    // host, which is why no translator is passed.
    return std::holds_alternative<Reply>(parse(args, nullptr));
}

} // namespace vantrel::cli
