#include "app/platform/Autostart.h"

#include "app/platform/DesktopEntry.h"

#include <QFile>
#include <QStandardPaths>

namespace vantrel::app {

Autostart::Autostart(QString folder, QString templateFile, QString program, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , templateFile_(std::move(templateFile))
    , program_(std::move(program))
{
}

QString Autostart::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart");
}

QString Autostart::entryPath() const
{
    return folder_ + QLatin1Char('/') + QLatin1String(DesktopEntry::fileName);
}

bool Autostart::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden"))
            return line.section(QLatin1Char('='), 1).trimmed() != QLatin1String("true");
    }
    return true;
}

bool Autostart::setEnabled(bool enabled)
{
    bool done = false;
    if (enabled) {
        // Written afresh also when present: a hidden entry, or one for a copy of the
        // application that has since moved, then starts this one.
        done = DesktopEntry::write(templateFile_, program_, entryPath());
    } else {
        done = !QFile::exists(entryPath()) || QFile::remove(entryPath());
    }
    // Also after a failure: a switch that was flipped goes back to the state on disk.
    emit enabledChanged();
    return done;
}

} // namespace vantrel::app
