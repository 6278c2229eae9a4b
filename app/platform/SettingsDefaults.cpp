#include "app/platform/SettingsDefaults.h"

#include <QStandardPaths>

namespace vantrel::app {

namespace {

// $XDG_CONFIG_HOME/Vantrel/Vantrel.conf (~/.config when unset), the file the command line reads.
// Named explicitly: Qt's own INI location would be Vantrel.ini.
QString userSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vantrel/Vantrel.conf");
}

} // namespace

SettingsDefaults::SettingsDefaults()
    : SettingsDefaults(userSettingsFile())
{
}

SettingsDefaults::SettingsDefaults(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

bool SettingsDefaults::boolValue(const std::string& key) const
{
    // Another process (the command line) may have written the file since we last read it.
    settings_->sync();
    return settings_->value(QString::fromStdString(key), false).toBool();
}

int SettingsDefaults::intValue(const std::string& key, int fallback) const
{
    bool ok = false;
    const int value = settings_->value(QString::fromStdString(key)).toInt(&ok);
    return ok ? value : fallback;
}

void SettingsDefaults::setBoolValue(const std::string& key, bool value)
{
    settings_->setValue(QString::fromStdString(key), value);
    // Written at once, so that the command line sees the switch as the panel shows it.
    settings_->sync();
}

} // namespace vantrel::app
