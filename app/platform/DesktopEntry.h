#pragma once

#include <QString>

namespace vantrel::app {

// The application's desktop entry (share/applications/layout-vantrel.desktop) rewritten for one
// program path: the menu entry of a bundle in ~/Applications and the autostart entry.
//
// Qt has no reader or writer for desktop entries (QSettings would escape the localized keys
// such as Name[ja]); the rewrite touches only the Exec line of the [Desktop Entry] group, so a
// line-wise edit of the shipped file keeps everything else exactly as shipped.
namespace DesktopEntry {

static constexpr const char* fileName = "layout-vantrel.desktop";

// `program` as the Exec value of a desktop entry: quoted when it holds a reserved character,
// with the quoting and string escapes of the desktop entry specification.
QString execValue(const QString& program);

// `entry` (the text of a desktop entry) with the Exec key of its [Desktop Entry] group set to
// start `program`; TryExec is dropped. Empty when the text has no [Desktop Entry] group.
QString withProgram(const QString& entry, const QString& program);

// The program the Exec key of the [Desktop Entry] group starts (its first argument, quoting and
// escapes undone); empty when there is none.
QString program(const QString& entry);

// Writes `templateFile` rewritten for `program` to `target`, atomically, creating its folder.
bool write(const QString& templateFile, const QString& program, const QString& target);

} // namespace DesktopEntry

} // namespace vantrel::app
