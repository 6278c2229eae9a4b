#include "app/install/UserMenuEntry.h"

#include "app/platform/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vantrel::app::UserMenuEntry {

bool install(const QString& bundle, const QString& executableName, const QString& dataHome)
{
    // The icon first: a menu that notices the entry finds its icon already there.
    const QString icons = bundle + QLatin1String("/share/icons/hicolor");
    const QString iconTarget = dataHome + QLatin1String("/icons/hicolor");
    QDirIterator files(icons, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = iconTarget + QLatin1Char('/') + QDir(icons).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(file, target);
    }
    return DesktopEntry::write(bundle + QLatin1String("/share/applications/") + QLatin1String(DesktopEntry::fileName),
                               bundle + QLatin1String("/bin/") + executableName,
                               dataHome + QLatin1String("/applications/") + QLatin1String(DesktopEntry::fileName));
}

} // namespace vantrel::app::UserMenuEntry
