/*
 * Puts a bundle's menu entry in place: install copies the bundle's hicolor icons into the user's
 * data folder, then writes the desktop entry that starts the bundle's program. refresh calls
 * install only for a bundle directly inside the applications folder whose current entry is missing
 * or starts no executable file.
 */
#include "app/install/UserMenuEntry.h"

#include "app/install/AppBundle.h"
#include "app/platform/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantrel::app::UserMenuEntry {

bool install(const QString& bundle, const QString& executableName, const QString& dataHome)
{
    // The icon first: a menu that notices the entry finds its icon already there.
    const QString icons = bundle + QLatin1String("/share/icons/hicolor");
    const QString iconTarget = dataHome + QLatin1String("/icons/hicolor");
    QDirIterator files(icons, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The icon keeps its path below hicolor, e.g. bundle's hicolor/48x48/apps/x.png lands at
        // dataHome/icons/hicolor/48x48/apps/x.png.
        const QString target = iconTarget + QLatin1Char('/') + QDir(icons).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so an older icon is removed first.
        QFile::remove(target);
        QFile::copy(file, target);
    }
    return DesktopEntry::write(bundle + QLatin1String("/share/applications/") + QLatin1String(DesktopEntry::fileName),
                               bundle + QLatin1String("/bin/") + executableName,
                               dataHome + QLatin1String("/applications/") + QLatin1String(DesktopEntry::fileName));
}

bool refresh(const QString& executablePath, const QString& applicationsFolder, const QString& dataHome)
{
    const AppBundle app(executablePath);
    const auto bundle = app.bundlePath();
    // Canonical paths make symbolic links and trailing slashes compare equal; a bundle nested
    // deeper fails.
    if (!bundle || QFileInfo(QFileInfo(*bundle).absolutePath()).canonicalFilePath() != QFileInfo(applicationsFolder).canonicalFilePath())
        return false;
    QFile existing(dataHome + QLatin1String("/applications/") + QLatin1String(DesktopEntry::fileName));
    // With no entry file, open fails and the entry is written.
    if (existing.open(QIODevice::ReadOnly)) {
        const QString program = DesktopEntry::program(QString::fromUtf8(existing.readAll()));
        // A bare name is looked up as the menu would, on PATH.
        const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
        const QFileInfo target(found);
        if (!found.isEmpty() && target.isFile() && target.isExecutable())
            return false;
    }
    return install(*bundle, app.executableName(), dataHome);
}

} // namespace vantrel::app::UserMenuEntry
