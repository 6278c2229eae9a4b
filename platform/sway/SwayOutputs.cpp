/*
 * Lists sway's active outputs through `get_outputs` on a shared `SwayIpc`, attaches each output's
 * EDID read from the kernel's connector folders, and leaves the identifiers and display list to
 * `platform::displaysOf`. Changes are only passed on when the owner calls `changed`.
 */
#include "platform/sway/SwayOutputs.h"

#include "platform/common/Monitors.h"

#include <fstream>
#include <iterator>

namespace vantrel::sway {

SwayOutputs::SwayOutputs(SwayIpc& ipc, std::filesystem::path drmFolder)
    : ipc_(ipc)
    , drmFolder_(std::move(drmFolder))
{
}

std::string SwayOutputs::edidOf(const std::string& connector) const
{
    // The kernel names a connector's folder "cardN-CONNECTOR"; an output name with a path
    // separator names none.
    if (connector.empty() || connector.find('/') != std::string::npos || connector.front() == '.')
        return {};
    std::error_code error;
    // The error_code form leaves a missing or unreadable folder with no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(drmFolder_, error)) {
        const std::string name = entry.path().filename().string();
        const auto dash = name.find('-');
        // Matches on everything after the first dash: "card1-DP-2" gives "DP-2", so connector
        // names with dashes still match.
        if (name.rfind("card", 0) != 0 || dash == std::string::npos || name.substr(dash + 1) != connector)
            continue;
        std::ifstream file(entry.path() / "edid", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // An empty or unreadable edid file does not end the search; another card may list the same
        // connector.
        if (!bytes.empty())
            return bytes;
    }
    return {};
}

std::vector<core::DisplayInfo> SwayOutputs::currentDisplays()
{
    const auto reply = ipc_.request(SwayIpc::Type::getOutputs);
    // No answer gives an empty list rather than a failure.
    if (!reply || !reply->is_array())
        return {};
    std::vector<platform::MonitorDescription> monitors;
    for (const SwayIpc::Json& output : *reply) {
        // Disabled outputs and entries without a string name are left out.
        if (!output.is_object() || !output.value("active", false) || !output.contains("name") || !output["name"].is_string())
            continue;
        const std::string name = output["name"].get<std::string>();
        core::Rect frame;
        if (const auto rect = output.find("rect"); rect != output.end() && rect->is_object()) {
            // A missing rect leaves the default frame; missing fields count as 0.
            frame = {rect->value("x", 0.0), rect->value("y", 0.0), rect->value("width", 0.0), rect->value("height", 0.0)};
        }
        // sway has no primary output: the main display is the one at the origin.
        monitors.push_back({name, name, edidOf(name), frame, false});
    }
    return platform::displaysOf(monitors);
}

void SwayOutputs::changed()
{
    // Nothing happens before `start` or after `stop`.
    if (onEvent_)
        onEvent_(core::DisplayEvent::reconfigured);
}

} // namespace vantrel::sway
