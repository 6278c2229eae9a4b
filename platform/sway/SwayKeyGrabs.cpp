/*
 * Turns hot keys into sway runtime bindings: `registerHotKey` builds the combination text, refuses
 * it when the user's config or an earlier registration already binds it after `normalized` reduces
 * both sides, then sends `bindsym` on the command connection. A second connection is subscribed to
 * binding and workspace events; `dispatch` drains it, matching each binding's command against
 * `pressedCommand` to call the handler, and rebinding everything on a reload. Bindings are kept in
 * `bindings_` by reference so they can be unbound singly or all at once in the destructor.
 */
#include "platform/sway/SwayKeyGrabs.h"

#include "platform/common/ShortcutText.h"
#include "platform/x11/X11KeyGrabs.h"


#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace vantrel::sway {
namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

std::string pressedCommand(core::HotKeyId id)
{
    // Example: signature 3 and id 7 give "nop layout-vantrel:3:7"; `dispatch` compares press
    // commands with this same text.
    return std::string(SwayKeyGrabs::commandPrefix) + std::to_string(id.signature) + ":" + std::to_string(id.id);
}

} // namespace

SwayKeyGrabs::SwayKeyGrabs(std::string socketPath)
    : commands_(socketPath)
    , events_(socketPath)
{
    // The command connection opens lazily on its first request; only the event connection is made
    // here.
    subscribe(); // at once, so that the owner can watch the connection from the start
}

SwayKeyGrabs::~SwayKeyGrabs()
{
    // Each registered combination is removed from sway, so no binding outlives this object.
    for (const auto& [ref, binding] : bindings_)
        commands_.command("unbindsym --no-repeat " + binding.combo);
}

bool SwayKeyGrabs::subscribe()
{
    // An already subscribed connection is not subscribed again.
    if (events_.isOpen())
        return true;
    const auto reply = events_.request(SwayIpc::Type::subscribe, R"(["binding","workspace"])");
    if (!reply || !reply->is_object() || !reply->value("success", false)) {
        // Closing after a refused or missing answer lets a later `installHandler` try again from
        // scratch.
        events_.close();
        return false;
    }
    return true;
}

bool SwayKeyGrabs::installHandler(Handler handler)
{
    handler_ = std::move(handler);
    return subscribe();
}

std::string SwayKeyGrabs::comboText(std::uint32_t keyCode, std::uint32_t modifiers)
{
    return platform::shortcutText(x11::X11KeyGrabs::keysymForCode(keyCode), modifiers,
                                  {"Mod4+", "Ctrl+", "Mod1+", "Shift+"});
}

std::string SwayKeyGrabs::normalized(const std::string& combo, const std::map<std::string, std::string>& variables)
{
    std::string expanded = combo;
    // Longest names first, so that $mod does not eat the start of $modifier.
    std::vector<std::pair<std::string, std::string>> byLength(variables.begin(), variables.end());
    // Example: with $mod=Mod1 and $modifier=Mod4, $modifier is replaced first, so "$modifier+x"
    // does not become "Mod1ifier+x".
    std::sort(byLength.begin(), byLength.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, value] : byLength) {
        for (std::size_t at; (at = expanded.find(name)) != std::string::npos;)
            expanded.replace(at, name.size(), value);
    }
    // A sorted set, so the same modifiers in any order give the same text: "$mod+Shift+Return"
    // with $mod=Mod4 becomes "mod4+shift+return".
    std::set<std::string> modifiers;
    std::string key;
    for (std::string part : split(expanded, '+')) {
        part = lower(part);
        if (part == "mod4" || part == "super" || part == "logo")
            modifiers.insert("mod4");
        else if (part == "mod1" || part == "alt")
            modifiers.insert("mod1");
        else if (part == "ctrl" || part == "control")
            modifiers.insert("ctrl");
        else if (part == "shift" || part == "mod2" || part == "mod3" || part == "mod5")
            modifiers.insert(part);
        else
            key = part;
    }
    std::string text;
    for (const std::string& modifier : modifiers)
        text += modifier + "+";
    return text + key;
}

std::set<std::string> SwayKeyGrabs::configBindings(const std::string& config)
{
    std::map<std::string, std::string> variables;
    std::set<std::string> bound;
    std::istringstream in(config);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "set") {
            std::string name, value;
            // Only names starting with `$` and longer than the sign itself are kept; later `set`
            // lines overwrite earlier ones.
            if (words >> name >> value && name.size() > 1 && name[0] == '$')
                variables[name] = value;
            continue;
        }
        // A binding, also inside a mode block ("bindsym …" after "mode … {").
        if (word != "bindsym")
            continue;
        // Skips options such as --release; when no word follows, the check below rejects what is
        // left.
        while (words >> word && word.rfind("--", 0) == 0) {
        }
        if (!word.empty() && word.rfind("--", 0) != 0)
            bound.insert(normalized(word, variables));
    }
    return bound;
}

bool SwayKeyGrabs::bind(const std::string& combo, core::HotKeyId id)
{
    const auto reply = commands_.command("bindsym --no-repeat " + combo + " " + pressedCommand(id));
    return reply && commandSucceeded(*reply);
}

std::optional<SwayKeyGrabs::Ref> SwayKeyGrabs::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                              core::HotKeyId id)
{
    const std::string combo = comboText(keyCode, modifiers);
    if (combo.empty())
        return std::nullopt;
    // The user's own bindings keep their keys.
    const auto config = commands_.request(SwayIpc::Type::getConfig);
    // Without the config it cannot be known whether the key is the user's, so registration is
    // refused.
    if (!config || !config->is_object() || !(*config)["config"].is_string())
        return std::nullopt;
    if (configBindings((*config)["config"].get<std::string>()).count(normalized(combo)))
        return std::nullopt;
    for (const auto& [ref, binding] : bindings_) {
        if (normalized(binding.combo) == normalized(combo))
            return std::nullopt;
    }
    if (!bind(combo, id))
        return std::nullopt;
    // References start at 1 and are never reused while this object lives.
    bindings_[++next_] = {combo, id};
    return next_;
}

void SwayKeyGrabs::unregisterHotKey(Ref ref)
{
    const auto it = bindings_.find(ref);
    if (it == bindings_.end())
        return;
    // Unknown references are ignored; a known one is unbound in sway before it is forgotten.
    commands_.command("unbindsym --no-repeat " + it->second.combo);
    bindings_.erase(it);
}

void SwayKeyGrabs::dispatch()
{
    // Event types as they come from `nextEvent`, without the event bit.
    constexpr std::uint32_t workspaceEvent = 0;
    constexpr std::uint32_t bindingEvent = 5;
    // Waits for nothing: only events already read or ready on the socket are handled.
    while (auto event = events_.nextEvent()) {
        const SwayIpc::Json& payload = event->payload;
        if (event->type == workspaceEvent && payload.value("change", std::string()) == "reload") {
            // A reload drops the runtime bindings: bound again.
            for (const auto& [ref, binding] : bindings_)
                bind(binding.combo, binding.id);
            continue;
        }
        if (event->type != bindingEvent || !payload.contains("binding") || !payload["binding"].is_object())
            continue;
        const std::string command = payload["binding"].value("command", std::string());
        for (const auto& [ref, binding] : bindings_) {
            // Presses of bindings not made here, including the user's own, match no entry and are
            // ignored.
            if (command == pressedCommand(binding.id) && handler_)
                handler_(binding.id);
        }
    }
}

} // namespace vantrel::sway
