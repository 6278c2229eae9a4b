#include "core/engine/QuickApplyList.h"

#include "core/records/DisplaySignature.h"

namespace vantrel::core {

QuickApplyList quickApplyList(const std::vector<Workspace>& workspaces,
                              const std::vector<std::string>& connectedSignature, std::size_t limit)
{
    QuickApplyList list;
    for (std::size_t i = 0; i < workspaces.size(); ++i)
        (sameSignature(workspaces[i].displaySignature, connectedSignature) ? list.forConnectedDisplays : list.others)
            .push_back(i);
    // The limit cuts the others first: the layouts for the displays at hand are the ones wanted.
    const std::size_t kept = std::min(list.forConnectedDisplays.size(), limit);
    list.leftOut = list.forConnectedDisplays.size() - kept;
    list.forConnectedDisplays.resize(kept);
    const std::size_t keptOthers = std::min(list.others.size(), limit - kept);
    list.leftOut += list.others.size() - keptOthers;
    list.others.resize(keptOthers);
    return list;
}

} // namespace vantrel::core
