/*
 * Turns the JSON of sway's get_tree reply into flat lists of outputs and leaf windows. A recursive
 * walk passes each node's output, workspace, shown and scratchpad state down to its children.
 * Outputs are appended as they are met, and each workspace is added to the output appended last.
 * Windows take their output and workspace from the walk. The lookups scan these lists in order and
 * return the first match, or null.
 */
#include "platform/sway/SwayTree.h"

#include <algorithm>

namespace vantrel::sway {
namespace {

using Json = SwayIpc::Json;

// A missing or non-object rect gives an empty Rect, and each missing or non-numeric field reads as
// 0.
core::Rect rectOf(const Json& node, const char* key)
{
    const auto it = node.find(key);
    if (it == node.end() || !it->is_object())
        return {};
    const auto number = [&](const char* name) {
        const auto value = it->find(name);
        return value != it->end() && value->is_number() ? value->get<double>() : 0.0;
    };
    return {number("x"), number("y"), number("width"), number("height")};
}

// A missing key or a non-string value gives an empty string.
std::string textOf(const Json& node, const char* key)
{
    const auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct Place {
    std::string output;
    std::string workspace;
    bool visible = false;
    bool scratchpad = false;
};

// Children are visited nodes first, then floating_nodes, so each container's tiled windows come
// before its floating ones. Everything below a floating_nodes entry inherits floating as true. The
// depth cap bounds the recursion.
void collect(const Json& node, const Place& place, bool floating, SwayTree& tree, int depth)
{
    if (depth > 64 || !node.is_object())
        return; // a tree deeper than any layout is not sway's
    const std::string type = textOf(node, "type");
    Place here = place;
    if (type == "output") {
        here.output = textOf(node, "name");
        // The output named "__i3" is not listed, and everything under it is marked scratchpad.
        here.scratchpad = here.output == "__i3";
        if (!here.scratchpad)
            tree.outputs.push_back({here.output, rectOf(node, "rect"), textOf(node, "current_workspace"), {}});
    } else if (type == "workspace") {
        here.workspace = textOf(node, "name");
        if (!here.scratchpad && !tree.outputs.empty() && tree.outputs.back().name == here.output)
            tree.outputs.back().workspaces.push_back(here.workspace);
        // A workspace is shown only when it is the current_workspace of the output it sits under,
        // for example workspace "2" under an output whose current_workspace is "2".
        here.visible = !here.scratchpad && !tree.outputs.empty() && tree.outputs.back().name == here.output
            && tree.outputs.back().currentWorkspace == here.workspace;
    }
    // This needs an integer pid and an app_id or window_properties key. A match that still has
    // child nodes is walked into rather than listed.
    const bool isWindow = (type == "con" || type == "floating_con") && node.contains("pid") && node["pid"].is_number_integer()
        && (node.contains("app_id") || node.contains("window_properties"));
    const auto children = [&](const char* key) -> const Json& {
        // A shared empty array lets the lambda return a reference when the key is absent or not an
        // array.
        static const Json none = Json::array();
        const auto it = node.find(key);
        return it != node.end() && it->is_array() ? *it : none;
    };
    if (isWindow && children("nodes").empty()) {
        SwayWindow window;
        window.conId = node.value("id", std::int64_t{0});
        window.pid = node["pid"].get<int>();
        window.appId = textOf(node, "app_id");
        if (const auto properties = node.find("window_properties"); properties != node.end() && properties->is_object())
            window.windowClass = textOf(*properties, "class");
        if (window.appId.empty())
            window.appId = window.windowClass;
        window.title = textOf(node, "name");
        const core::Rect rect = rectOf(node, "rect");
        // The title bar's height is added above the content rect. A rect with y 100 and height
        // 500, plus a deco_rect 24 high, gives a frame with y 76 and height 524.
        const double title = rectOf(node, "deco_rect").height;
        window.frame = {rect.x, rect.y - title, rect.width, rect.height + title};
        window.output = here.output;
        window.workspace = here.workspace;
        window.floating = floating || type == "floating_con";
        window.fullscreen = node.value("fullscreen_mode", 0) != 0;
        window.focused = node.value("focused", false);
        if (window.floating)
            window.stacking = static_cast<std::uint32_t>(tree.windows.size());
        window.visible = here.visible;
        window.scratchpad = here.scratchpad;
        tree.windows.push_back(std::move(window));
        return;
    }
    for (const Json& child : children("nodes"))
        collect(child, here, floating, tree, depth + 1);
    for (const Json& child : children("floating_nodes"))
        collect(child, here, true, tree, depth + 1);
}

} // namespace

SwayTree SwayTree::parse(const Json& root)
{
    SwayTree tree;
    collect(root, {}, false, tree, 0);
    return tree;
}

std::optional<SwayTree> SwayTree::read(SwayIpc& ipc)
{
    const auto reply = ipc.request(SwayIpc::Type::getTree);
    // A failed request or a non-object reply gives no tree.
    if (!reply || !reply->is_object())
        return std::nullopt;
    return parse(*reply);
}

const SwayWindow* SwayTree::find(std::int64_t conId) const
{
    for (const SwayWindow& window : windows) {
        if (window.conId == conId)
            return &window;
    }
    return nullptr;
}

const SwayOutput* SwayTree::outputOfWorkspace(const std::string& workspace) const
{
    for (const SwayOutput& output : outputs) {
        if (std::find(output.workspaces.begin(), output.workspaces.end(), workspace) != output.workspaces.end())
            return &output;
    }
    return nullptr;
}

const SwayOutput* SwayTree::outputAt(double x, double y) const
{
    for (const SwayOutput& output : outputs) {
        const core::Rect& r = output.rect;
        // Left and top edges are inclusive, right and bottom exclusive. So x = r.x + r.width falls
        // outside this output, and the first output in list order that holds the point wins.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return &output;
    }
    return nullptr;
}

} // namespace vantrel::sway
