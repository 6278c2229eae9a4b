/*
 * Holds the updater's configuration and its automatic-check preference. configurationFrom turns
 * Info.json entries into a feed URL and a public key decoded from Base64, or into a problem
 * message when core::UpdateConfig rejects them. The preference is read from and written to an INI
 * file on each call, so nothing is cached between calls.
 */
#include "app/firstrun/UpdaterBridge.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>

namespace vantrel::app {

UpdaterBridge::Configuration UpdaterBridge::configurationFrom(const core::InfoDictionary& info,
                                                              const QString& currentVersion)
{
    Configuration configuration;
    configuration.currentVersion = currentVersion;
    const auto result = core::UpdateConfig::validate(info);
    // On a problem only currentVersion and the message are set; feed and key stay empty.
    if (const auto* problem = std::get_if<core::UpdateConfig::Problem>(&result)) {
        configuration.problem = QString::fromStdString(problem->message);
        return configuration;
    }
    // Reached only when validate returned the feed address rather than a Problem.
    configuration.feed = QUrl(QString::fromStdString(std::get<std::string>(result)));
    const auto key = info.find(core::UpdateConfig::publicKeyKey);
    // Info.json holds the key as Base64 text, and the bridge keeps the raw decoded bytes.
    configuration.publicKey = QByteArray::fromBase64(
        QByteArray::fromStdString(std::get<std::string>(key->second)));
    return configuration;
}

UpdaterBridge::UpdaterBridge(Configuration configuration, QString settingsPath, QObject* parent)
    : QObject(parent)
    , configuration_(std::move(configuration))
    , settingsPath_(std::move(settingsPath))
{
}

UpdaterBridge::~UpdaterBridge() = default;

bool UpdaterBridge::automaticallyChecksForUpdates() const
{
    // Automatic checks are on until the user has stored false.
    return QSettings(settingsPath_, QSettings::IniFormat).value(QStringLiteral("automaticChecks"), true).toBool();
}

void UpdaterBridge::setAutomaticallyChecksForUpdates(bool enabled)
{
    // A temporary QSettings writes the value back when it is destroyed at the end of this
    // statement.
    QSettings(settingsPath_, QSettings::IniFormat).setValue(QStringLiteral("automaticChecks"), enabled);
}

bool UpdaterBridge::canCheckForUpdates() const
{
    return configuration_.isValid();
}

void UpdaterBridge::checkForUpdates() {}
void UpdaterBridge::start() {}
void UpdaterBridge::checkInBackground() {}
void UpdaterBridge::download() {}

} // namespace vantrel::app
