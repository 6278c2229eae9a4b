#pragma once

#include "core/common/UserDefaults.h"

#include <QSettings>

#include <memory>

namespace vantrel::app {

// The user's boolean preferences in the INI file the command line reads as well:
// $XDG_CONFIG_HOME/Vantrel/Vantrel.conf, keys in [General].
class SettingsDefaults final : public core::UserDefaults {
public:
    SettingsDefaults();
    // For tests: an INI file of their own.
    explicit SettingsDefaults(const QString& iniFile);

    bool boolValue(const std::string& key) const override;
    void setBoolValue(const std::string& key, bool value) override;
    // A whole number of the same file, `fallback` when missing or not a number.
    int intValue(const std::string& key, int fallback) const;

    QString fileName() const { return settings_->fileName(); }

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace vantrel::app
