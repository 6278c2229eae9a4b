#pragma once

#include "core/common/Rect.h"
#include "core/records/DisplayInfo.h"
#include "core/records/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The JSON form of the workspace file and of the small records the command line prints.
//
// Writing: members in ascending key order, one member or array element per line, two spaces of
// indentation per level, a final line break. A workspace without a shortcut has no `hotKey`
// member; one that does not launch missing applications has no `launchMissingApps` member, one
// that does not place opening windows no `placeOpeningWindows` member, one not chosen for its
// displays' automatic apply no `autoApplyChoice` member. Coordinates are written in the shortest
// form that reads back to the same value.
//
// Reading is strict: the text must be valid JSON (UTF-8, an optional byte-order mark), and one
// missing member, wrong type or number that does not fit its field makes the whole text
// unreadable. Unknown members are ignored; `hotKey` null reads as no shortcut; an absent
// `launchMissingApps`, `placeOpeningWindows` or `autoApplyChoice` reads as off (files written
// before they existed), a present one must be a boolean.
namespace vantrel::core::WorkspaceJson {

// For listings: the shortcut as people read it ("Ctrl+Alt+1"), written as `text` beside the codes
// of a `hotKey` object. The file holds the codes alone, and a reader ignores the member.
using ShortcutText = std::function<std::string(const KeyCombo&)>;

// The file's text, or nothing when a coordinate is not finite (JSON has no form for it).
// Byte sequences that are not valid UTF-8 are written as U+FFFD so that the file stays readable.
std::optional<std::string> encode(const std::vector<Workspace>& workspaces, const ShortcutText& shortcutText = nullptr);

// One layout's object as it stands in the file's list, or nothing as above; `encodeList` joins
// such texts into the file's text, the same as `encode` of those layouts. A writer that keeps the
// texts of the layouts it wrote encodes only the ones that changed.
std::optional<std::string> encodeEntry(const Workspace& workspace, const ShortcutText& shortcutText = nullptr);
std::string encodeList(const std::vector<std::string>& entries);

// The workspaces of a file's text, in file order, or nothing when the text is unreadable.
std::optional<std::vector<Workspace>> decode(std::string_view text);

// The displays as an indented JSON array of objects with the members frame, isMain, name, uuid.
// A non-finite coordinate is written as null.
std::string encodeDisplays(const std::vector<DisplayInfo>& displays);

// A rectangle on one line as `[[x,y],[w,h]]`; a non-finite coordinate is written as null.
std::string encodeRect(const Rect& rect);

// A text as a JSON string literal, quotes included.
std::string encodeString(std::string_view text);

} // namespace vantrel::core::WorkspaceJson
