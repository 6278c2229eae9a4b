#include "app/platform/SettingsDefaults.h"

namespace vantrel::app {

SettingsDefaults::SettingsDefaults()
    : settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Vantrel"), QStringLiteral("Vantrel")))
{
}

SettingsDefaults::SettingsDefaults(const QString& iniFile)
    : settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

bool SettingsDefaults::boolValue(const std::string& key) const
{
    // Another process (the command line) may have written the file since we last read it.
    settings->sync();
    return settings->value(QString::fromStdString(key), false).toBool();
}

void SettingsDefaults::setBoolValue(const std::string& key, bool value)
{
    settings->setValue(QString::fromStdString(key), value);
    // Written at once, so that the command line sees the switch as the panel shows it.
    settings->sync();
}

} // namespace vantrel::app
