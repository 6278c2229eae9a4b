#include "core/engine/LayoutPreview.h"

#include "core/engine/WindowEngine.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <unordered_map>

namespace vantrel::core::LayoutPreview {
namespace {

constexpr double defaultAspectRatio = 1.6;

PreviewDisplay connectedEntry(const DisplayInfo& display)
{
    PreviewDisplay entry;
    entry.uuid = display.uuid;
    entry.isConnected = true;
    entry.aspectRatio = display.frame.height > 0 ? display.frame.width / display.frame.height
                                                 : defaultAspectRatio;
    entry.name = display.name;
    entry.isMain = display.isMain;
    return entry;
}

} // namespace

std::vector<PreviewDisplay> build(const Workspace& workspace, const std::vector<DisplayInfo>& displays)
{
    // A uuid listed twice stays with the display listed first; both displays are still drawn.
    std::unordered_map<std::string, std::size_t> indexByUuid;
    for (std::size_t i = 0; i < displays.size(); ++i)
        indexByUuid.emplace(text::canonicalForm(displays[i].uuid), i);

    std::optional<std::size_t> fallback;
    for (std::size_t i = 0; i < displays.size() && !fallback; ++i) {
        if (displays[i].isMain)
            fallback = i;
    }
    if (!fallback && !displays.empty())
        fallback = 0;

    // Left to right, and top to bottom for equal left edges; a stable sort keeps the list order
    // of displays at the same place.
    std::vector<std::size_t> order(displays.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Rect& fa = displays[a].frame;
        const Rect& fb = displays[b].frame;
        if (fa.minX() != fb.minX())
            return fa.minX() < fb.minX();
        return fa.minY() < fb.minY();
    });

    std::vector<PreviewDisplay> result;
    result.reserve(displays.size());
    std::vector<std::size_t> slotOfDisplay(displays.size());
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        slotOfDisplay[order[slot]] = slot;
        result.push_back(connectedEntry(displays[order[slot]]));
    }

    // Missing displays keyed by canonical form (sorted in the standard ordering), keeping the
    // spelling met first.
    std::map<std::string, std::string> missing;
    for (const WindowEntry& entry : workspace.windows) {
        std::string key = text::canonicalForm(entry.displayUUID);
        const auto own = indexByUuid.find(key);
        if (own == indexByUuid.end())
            missing.emplace(std::move(key), entry.displayUUID);

        if (own == indexByUuid.end() && !fallback)
            continue; // nowhere to draw it
        const std::size_t targetIndex = own != indexByUuid.end() ? own->second : *fallback;
        const Rect& target = displays[targetIndex].frame;

        Rect local = entry.relativeFrame;
        if (own == indexByUuid.end()) {
            // Drawn where applying puts it: clamped onto the fallback display.
            local = WindowEngine::clamp(local.offsetBy(target.minX(), target.minY()), target)
                        .offsetBy(-target.minX(), -target.minY());
        }
        const Rect normalized{local.minX() / target.width, local.minY() / target.height,
                              local.width / target.width, local.height / target.height};
        result[slotOfDisplay[targetIndex]].windows.push_back(
            PreviewWindow{entry.appName, entry.title, normalized});
    }

    for (const auto& [key, uuid] : missing) {
        PreviewDisplay entry;
        entry.uuid = uuid;
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace vantrel::core::LayoutPreview
