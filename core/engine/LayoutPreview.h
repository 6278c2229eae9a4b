#pragma once

#include "core/common/Rect.h"
#include "core/records/DisplayInfo.h"
#include "core/records/Workspace.h"
#include "core/text/Text.h"

#include <string>
#include <vector>

namespace vantrel::core {

// One saved window as the preview draws it: its frame relative to its display, divided by the
// display's width (x, width) and height (y, height). Values outside 0…1 are possible.
struct PreviewWindow {
    std::string appName;
    std::string title;
    Rect normalizedFrame;

    friend bool operator==(const PreviewWindow& a, const PreviewWindow& b)
    {
        return text::canonicallyEqual(a.appName, b.appName) && text::canonicallyEqual(a.title, b.title)
            && a.normalizedFrame == b.normalizedFrame;
    }
};

// One display of the preview: connected, or named by the layout's windows but not connected (then
// drawn empty, with the default aspect ratio).
struct PreviewDisplay {
    std::string uuid;
    bool isConnected = false;
    double aspectRatio = 1.6;
    std::string name;
    bool isMain = false;
    std::vector<PreviewWindow> windows;

    friend bool operator==(const PreviewDisplay& a, const PreviewDisplay& b)
    {
        return text::canonicallyEqual(a.uuid, b.uuid) && a.isConnected == b.isConnected
            && a.aspectRatio == b.aspectRatio && text::canonicallyEqual(a.name, b.name)
            && a.isMain == b.isMain && a.windows == b.windows;
    }
};

namespace LayoutPreview {

// The connected displays from left to right (upper first on equal left edges), each with the
// windows that applying `workspace` would put on it, followed by the displays the layout refers
// to that are not connected, sorted by uuid.
std::vector<PreviewDisplay> build(const Workspace& workspace, const std::vector<DisplayInfo>& displays);

} // namespace LayoutPreview
} // namespace vantrel::core
