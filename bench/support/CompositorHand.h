#pragma once

// The Wayland benches' hand on the compositor's windows through our piece inside it (KWin script,
// GNOME Shell extension), spoken to directly.
#include "platform/common/CompositorChannel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>

namespace vantrel::bench {

// The compositor's windows whose title starts with a prefix (all without one), moved and read
// back with nothing of ours around the requests.
class CompositorHand {
public:
    explicit CompositorHand(platform::CompositorChannel& channel, std::string titlePrefix = {})
        : channel_(channel)
        , titlePrefix_(std::move(titlePrefix))
    {
    }

    using Json = nlohmann::json;

    // The listed windows: the compositor's id to frame.
    std::map<std::string, Json> frames()
    {
        std::map<std::string, Json> result;
        if (const auto reply = channel_.call({{"op", "list"}}); reply && reply->contains("windows"))
            for (const Json& window : (*reply)["windows"])
                if (window.value("title", std::string()).rfind(titlePrefix_, 0) == 0)
                    result[window["id"].get<std::string>()] = window["frame"];
        return result;
    }

    void move(const std::map<std::string, Json>& targets)
    {
        Json moves = Json::array();
        for (const auto& [id, frame] : targets)
            moves.push_back({{"id", id}, {"x", frame["x"]}, {"y", frame["y"]}, {"width", frame["width"]},
                             {"height", frame["height"]}});
        channel_.call({{"op", "move"}, {"moves", moves}});
    }

    // True once the compositor reports every window on its target.
    bool allAt(const std::map<std::string, Json>& targets)
    {
        Json ids = Json::array();
        for (const auto& entry : targets)
            ids.push_back(entry.first);
        const auto reply = channel_.call({{"op", "frames"}, {"ids", ids}});
        if (!reply || !reply->contains("frames"))
            return false;
        return std::all_of(targets.begin(), targets.end(), [&](const auto& entry) {
            const auto found = (*reply)["frames"].find(entry.first);
            return found != (*reply)["frames"].end() && *found == entry.second;
        });
    }

private:
    platform::CompositorChannel& channel_;
    std::string titlePrefix_;
};

// The frames moved by (37, 23).
inline std::map<std::string, nlohmann::json> displaced(const std::map<std::string, nlohmann::json>& targets)
{
    auto moved = targets;
    for (auto& entry : moved) {
        entry.second["x"] = entry.second["x"].get<int>() + 37;
        entry.second["y"] = entry.second["y"].get<int>() + 23;
    }
    return moved;
}

} // namespace vantrel::bench
