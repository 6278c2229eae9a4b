#pragma once

#include "core/common/Rect.h"
#include "core/text/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace vantrel::core {

// One connected display. `uuid` is the stable identifier by which windows are tied to it.
struct DisplayInfo {
    std::string uuid;
    Rect frame;
    bool isMain = false;
    std::string name;

    friend bool operator==(const DisplayInfo& a, const DisplayInfo& b)
    {
        return text::canonicallyEqual(a.uuid, b.uuid) && a.frame == b.frame && a.isMain == b.isMain
            && text::canonicallyEqual(a.name, b.name);
    }
};

// Reads the connected displays at the moment of the call.
using DisplaysProvider = std::function<std::vector<DisplayInfo>()>;

} // namespace vantrel::core
