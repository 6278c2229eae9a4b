#pragma once

#include "core/common/Rect.h"
#include "core/engine/LayoutPreview.h"
#include "core/windows/WindowBackend.h"

#include <string>
#include <vector>

// The printed forms of the records that the workspace file does not hold: live windows and the
// preview. JSON objects have their members in ascending key order and rectangles the file's form,
// [[x,y],[w,h]], so that every --json output reads like the workspace file.
namespace vantrel::cli::JsonOutput {

// [{"appName", "bundleID", "frame", "id", "title"}, …], indented, with a final line break.
std::string windows(const std::vector<core::LiveWindow>& windows);

// [{"aspectRatio", "isConnected", "isMain", "name", "uuid",
//   "windows": [{"appName", "normalizedFrame", "title"}, …]}, …], indented, final line break.
std::string preview(const std::vector<core::PreviewDisplay>& displays);

// "x,y wxh" for the plain listings; with `decimals`, each value rounded to at most that many.
std::string plainRect(const core::Rect& rect, int decimals = -1);
// The shortest text that reads back as `value` (integral values without a fraction); with
// `decimals` (0 or more), rounded to at most that many digits after the point.
std::string plainNumber(double value, int decimals = -1);

} // namespace vantrel::cli::JsonOutput
