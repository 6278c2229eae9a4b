#pragma once

#include "core/updates/UpdateConfig.h"
#include "core/updates/UpdaterControlling.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QFile;

namespace vantrel::app {

// The updater: reads a JSON feed over https that names the newest version, its download address,
// size and Ed25519 signature; checks every 24 hours while automatic checks are on (a desktop
// notification when something new is found); a manual check reports in the update window;
// downloads are kept only when their size and signature match. The automatic-check switch is
// persisted here, in a settings file of its own.
class UpdaterBridge : public QObject, public core::UpdaterControlling {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The updater is created by the application")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY stateChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString downloadedFile READ downloadedFile NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    enum class State { Idle, Checking, UpToDate, Available, Downloading, Downloaded, Failed };
    Q_ENUM(State)

    // What the information file says about updates.
    struct Configuration {
        QUrl feed;
        QByteArray publicKey; // 32 raw bytes
        QString problem;      // why updates are off; empty when the configuration is valid
        QString currentVersion;

        bool isValid() const { return problem.isEmpty(); }
    };
    static Configuration configurationFrom(const core::InfoDictionary& info, const QString& currentVersion);

    static constexpr int checkIntervalSeconds = 24 * 60 * 60;

    // `settingsPath` is the INI file that keeps the automatic-check switch and the time of the
    // last check.
    UpdaterBridge(Configuration configuration, QString settingsPath, QObject* parent = nullptr);
    ~UpdaterBridge() override;

    // core::UpdaterControlling
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool canCheckForUpdates() const override;
    bool hasUpdateSource() const override { return configuration_.isValid(); }
    // A check whose result the update window shows.
    Q_INVOKABLE void checkForUpdates() override;

    // Starts the 24-hour schedule; once per run, after the move check.
    void start();
    // Milliseconds until the next scheduled background check; -1 while none is scheduled.
    int msUntilNextCheck() const { return timer_.isActive() ? timer_.remainingTime() : -1; }
    // A check in the background: a new version is announced by `notify`, nothing else is shown.
    void checkInBackground();
    // Downloads the version found by the last check into the download folder.
    Q_INVOKABLE void download();

    State state() const { return state_; }
    QString currentVersion() const { return configuration_.currentVersion; }
    QString latestVersion() const { return latestVersion_; }
    QString notes() const { return notes_; }
    QString message() const { return message_; }
    QString downloadedFile() const { return downloadedFile_; }
    double progress() const { return progress_; }

    // Tests trust their own certificate authority through this.
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }
    // Where downloads are kept; the user's download folder by default.
    void setDownloadFolder(const QString& folder) { downloadFolder_ = folder; }

    // Announces a new version found by a background check; a desktop notification by default.
    std::function<void(const QString& title, const QString& body)> notify;

signals:
    void stateChanged();
    void progressChanged();
    // A manual check started: the update window should show.
    void windowRequested();

private:
    void check(bool userInitiated);
    void handleFeed(QNetworkReply* reply, bool userInitiated);
    void handleDownload(QNetworkReply* reply);
    void setState(State state, const QString& message = {});
    void scheduleNextCheck();
    void fail(const QString& message);

    Configuration configuration_;
    QString settingsPath_;
    QString downloadFolder_;
    std::optional<QSslConfiguration> ssl_; // the system's when not set
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QFile> downloadFile_;
    QTimer timer_;
    bool started_ = false;

    State state_ = State::Idle;
    QString latestVersion_;
    QString notes_;
    QString message_;
    QString downloadedFile_;
    QUrl downloadUrl_;
    qint64 downloadSize_ = 0;
    QByteArray downloadSignature_;
    bool downloadTooLarge_ = false;
    double progress_ = 0.0;
};

} // namespace vantrel::app
