/*
 * Runs the update checks and downloads that UpdaterBridge.h declares. A check fetches the JSON
 * feed, records when it ran and rearms the background timer. It then validates the feed and either
 * stores the version, address, size and signature and moves to Available, or settles on UpToDate
 * or Idle. download() writes into a `.part` file and aborts once more bytes arrive than announced;
 * handleDownload keeps the file under its final name only when its size and Ed25519 signature
 * match. Both requests share reply_ and the state machine, so no check starts while one is
 * running, and a download starts only in Available.
 */
#include "app/updates/UpdaterBridge.h"

#include "app/updates/Ed25519.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVersionNumber>

namespace vantrel::app {

namespace {

// Keys in the INI file at settingsPath_.
const QString automaticChecksKey = QStringLiteral("automaticChecks");
const QString lastCheckKey = QStringLiteral("lastCheck");
// QNetworkRequest aborts a feed or download request once no bytes have moved for this long.
constexpr int transferTimeoutMs = 30'000;
// The first background check of a run without any earlier check waits a little, so that it does
// not compete with the start-up.
constexpr int firstCheckDelayMs = 60'000;

// Calls Notify with replaces_id 0 (a new notification), no icon, actions or hints, and expire
// timeout -1 (the server's default); asyncCall does not wait for a reply.
void sendDesktopNotification(const QString& title, const QString& body)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    message << QStringLiteral("Layout Vantrel") << 0u << QString() << title << body << QStringList()
            << QVariantMap() << -1;
    QDBusConnection::sessionBus().asyncCall(message);
}

// The file name for a download: the last segment of its address, never hidden and never empty.
QString downloadName(const QUrl& url, const QString& version)
{
    QString name = url.fileName();
    // `.hidden.AppImage` becomes `hidden.AppImage`; a name of only dots becomes empty and takes
    // the fallback below.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Layout-Vantrel-%1").arg(version);
    return name;
}

// `folder/name`, or `folder/name (2)` … when that is taken, so no file of the user is replaced.
QString unusedPath(const QString& folder, const QString& name)
{
    const QString first = QDir(folder).filePath(name);
    // A `.part` twin also counts as taken, because download() writes there first and truncates it.
    if (!QFileInfo::exists(first) && !QFileInfo::exists(first + QLatin1String(".part")))
        return first;
    // For `app.tar.gz` the candidates are `app.tar (2).gz`, `app.tar (3).gz` …; for `setup` they
    // are `setup (2)` … with no suffix.
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(candidate + QLatin1String(".part")))
            return candidate;
    }
}

} // namespace

UpdaterBridge::Configuration UpdaterBridge::configurationFrom(const core::InfoDictionary& info,
                                                              const QString& currentVersion)
{
    Configuration configuration;
    configuration.currentVersion = currentVersion;
    // validate yields either a Problem or the feed address; with a Problem, feed and publicKey
    // stay empty and isValid is false.
    const auto result = core::UpdateConfig::validate(info);
    if (const auto* problem = std::get_if<core::UpdateConfig::Problem>(&result)) {
        configuration.problem = QString::fromStdString(problem->message);
        return configuration;
    }
    configuration.feed = QUrl(QString::fromStdString(std::get<std::string>(result)));
    const auto key = info.find(core::UpdateConfig::publicKeyKey);
    // The base64 text in the dictionary becomes the raw key bytes.
    configuration.publicKey = QByteArray::fromBase64(QByteArray::fromStdString(std::get<std::string>(key->second)));
    return configuration;
}

UpdaterBridge::UpdaterBridge(Configuration configuration, QString settingsPath, QObject* parent)
    : QObject(parent)
    , configuration_(std::move(configuration))
    , settingsPath_(std::move(settingsPath))
    , network_(std::make_unique<QNetworkAccessManager>())
{
    // Callers may replace or empty notify; handleFeed checks it before calling.
    notify = sendDesktopNotification;
    // Redirects are followed except from https to http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Each firing runs one background check; handleFeed rearms the timer through
    // scheduleNextCheck.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &UpdaterBridge::checkInBackground);
}

UpdaterBridge::~UpdaterBridge()
{
    // reply_ is a QPointer, so it is null once a finished reply was deleted; only a running
    // request is aborted.
    if (reply_)
        reply_->abort();
}

bool UpdaterBridge::automaticallyChecksForUpdates() const
{
    // Read from the file on every call; automatic checks are on until switched off.
    return QSettings(settingsPath_, QSettings::IniFormat).value(automaticChecksKey, true).toBool();
}

void UpdaterBridge::setAutomaticallyChecksForUpdates(bool enabled)
{
    {
        // The scope ends the QSettings and writes the value before scheduleNextCheck reads it back
        // through a new one.
        QSettings settings(settingsPath_, QSettings::IniFormat);
        settings.setValue(automaticChecksKey, enabled);
    }
    // Before start() the switch is only stored; afterwards switching on arms the timer and
    // switching off stops it.
    if (started_)
        scheduleNextCheck();
}

bool UpdaterBridge::canCheckForUpdates() const
{
    return configuration_.isValid() && state_ != State::Checking && state_ != State::Downloading;
}

void UpdaterBridge::checkForUpdates()
{
    // The window is requested even while work runs, so the user sees that work.
    emit windowRequested();
    if (state_ == State::Checking || state_ == State::Downloading)
        return; // the window shows the running work
    check(true);
}

void UpdaterBridge::checkInBackground()
{
    if (state_ == State::Checking || state_ == State::Downloading)
        return;
    check(false);
}

void UpdaterBridge::start()
{
    if (started_)
        return;
    started_ = true;
    scheduleNextCheck();
}

void UpdaterBridge::scheduleNextCheck()
{
    timer_.stop();
    // The timer is stopped first, so a disabled switch or invalid configuration leaves no check
    // pending.
    if (!started_ || !configuration_.isValid() || !automaticallyChecksForUpdates())
        return;
    const QDateTime last = QSettings(settingsPath_, QSettings::IniFormat).value(lastCheckKey).toDateTime();
    // With no recorded check the first check waits 60 s. Otherwise it waits for the rest of 24 h:
    // a check 20 h ago gives 4 h, and one over 24 h ago clamps to 0 and fires at once. A recorded
    // time in the future clamps to 24 h, at most 86 400 000 ms, which fits an int.
    qint64 delayMs = firstCheckDelayMs;
    if (last.isValid()) {
        const qint64 sinceMs = last.msecsTo(QDateTime::currentDateTimeUtc());
        delayMs = std::clamp<qint64>(qint64(checkIntervalSeconds) * 1000 - sinceMs, 0, qint64(checkIntervalSeconds) * 1000);
    }
    timer_.start(static_cast<int>(delayMs));
}

void UpdaterBridge::setState(State state, const QString& message)
{
    state_ = state;
    message_ = message;
    // All text properties share this signal, so one emission refreshes them together.
    emit stateChanged();
}

void UpdaterBridge::fail(const QString& message)
{
    setState(State::Failed, message);
}

void UpdaterBridge::check(bool userInitiated)
{
    if (!configuration_.isValid()) {
        // What is wrong with the configuration is for the developer who built it (UpdateConfig
        // names it); the user only learns that this build does not look for updates.
        if (userInitiated)
            fail(tr("このビルドには更新の確認先が設定されていません。"));
        return;
    }
    // Earlier results are cleared before Checking is announced, so no stale version or file shows.
    latestVersion_.clear();
    notes_.clear();
    downloadedFile_.clear();
    setState(State::Checking);

    QNetworkRequest request(configuration_.feed);
    if (ssl_)
        request.setSslConfiguration(*ssl_);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    // The lambda keeps the raw pointer, so handleFeed gets this exact reply even after reply_
    // changes.
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { handleFeed(reply, userInitiated); });
}

void UpdaterBridge::handleFeed(QNetworkReply* reply, bool userInitiated)
{
    // deleteLater keeps the reply valid for the rest of this handler.
    reply->deleteLater();
    {
        // The time is stored even when the check fails, so the next background check comes a full
        // interval later.
        QSettings settings(settingsPath_, QSettings::IniFormat);
        settings.setValue(lastCheckKey, QDateTime::currentDateTimeUtc());
    }
    scheduleNextCheck();

    const auto failCheck = [this, userInitiated](const QString& detail) {
        // A background check that fails stays silent; the next one comes in 24 hours.
        if (userInitiated)
            fail(tr("更新を確認できませんでした（%1）").arg(detail));
        else
            setState(State::Idle);
    };

    if (reply->error() != QNetworkReply::NoError) {
        failCheck(reply->errorString());
        return;
    }
    // A body that is not a JSON object yields empty fields, which the validation below rejects.
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject feed = document.object();
    const QString version = feed.value(QLatin1String("version")).toString();
    const QVersionNumber latest = QVersionNumber::fromString(version);
    // A relative `url` resolves against the feed's address; the result must still be https with a
    // host.
    const QUrl url = configuration_.feed.resolved(QUrl(feed.value(QLatin1String("url")).toString()));
    // -1 when absent; a size of 0 or 1.5 is rejected below.
    const double size = feed.value(QLatin1String("size")).toDouble(-1);
    // Bad base64 gives an empty array, which fails the 64-byte check.
    const QByteArray signature = QByteArray::fromBase64(feed.value(QLatin1String("signature")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!document.isObject() || latest.isNull() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || size <= 0 || size != std::floor(size) || signature.size() != 64) {
        failCheck(tr("更新情報の形式が正しくありません"));
        return;
    }

    latestVersion_ = version;
    notes_ = feed.value(QLatin1String("notes")).toString();
    downloadUrl_ = url;
    downloadSize_ = static_cast<qint64>(size);
    downloadSignature_ = signature;

    // A feed version not newer than the running one, e.g. 1.3 against 1.4, is no update.
    if (QVersionNumber::compare(latest, QVersionNumber::fromString(configuration_.currentVersion)) <= 0) {
        setState(userInitiated ? State::UpToDate : State::Idle);
        return;
    }
    setState(State::Available);
    // Only a background check notifies; a manual check shows its result in the window it
    // requested.
    if (!userInitiated && notify)
        notify(tr("Layout Vantrel の新しいバージョン"),
               tr("バージョン %1 を入手できます。メニューの「今すぐ更新を確認」からダウンロードできます。").arg(version));
}

void UpdaterBridge::download()
{
    if (state_ != State::Available)
        return;
    const QString folder = downloadFolder_.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
        : downloadFolder_;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        fail(tr("ダウンロードできませんでした（%1 に書き込めません）").arg(folder));
        return;
    }
    downloadedFile_ = unusedPath(folder, downloadName(downloadUrl_, latestVersion_));
    // The final name appears only through the rename in handleDownload, after both checks pass.
    downloadFile_ = std::make_unique<QFile>(downloadedFile_ + QLatin1String(".part"));
    if (!downloadFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        downloadFile_.reset();
        fail(tr("ダウンロードできませんでした（%1 に書き込めません）").arg(folder));
        return;
    }
    progress_ = 0.0;
    downloadTooLarge_ = false;
    emit progressChanged();
    setState(State::Downloading);

    QNetworkRequest request(downloadUrl_);
    if (ssl_)
        request.setSslConfiguration(*ssl_);
    request.setTransferTimeout(transferTimeoutMs);
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray chunk = reply->readAll();
        // More than announced: the file is not the one the feed signed.
        if (downloadFile_->size() + chunk.size() > downloadSize_) {
            downloadTooLarge_ = true;
            reply->abort();
            return;
        }
        // A short write, such as on a full disk, aborts; handleDownload reports the cancelled
        // request and deletes the part.
        if (downloadFile_->write(chunk) != chunk.size()) {
            reply->abort();
            return;
        }
        progress_ = double(downloadFile_->size()) / double(downloadSize_);
        emit progressChanged();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleDownload(reply); });
}

void UpdaterBridge::handleDownload(QNetworkReply* reply)
{
    // Data that readyRead left unread is written here; flush and error() together tell whether
    // every write reached the file.
    reply->deleteLater();
    const QString partPath = downloadFile_->fileName();
    if (reply->error() == QNetworkReply::NoError)
        downloadFile_->write(reply->readAll());
    const bool written = downloadFile_->flush() && downloadFile_->error() == QFileDevice::NoError;
    const qint64 received = downloadFile_->size();
    downloadFile_->close();
    downloadFile_.reset();

    const auto discard = [this, &partPath](const QString& message) {
        QFile::remove(partPath);
        downloadedFile_.clear();
        fail(message);
    };
    // A too-large download also ends as a cancelled request, but it gets the size message below.
    if (reply->error() != QNetworkReply::NoError && !downloadTooLarge_) {
        discard(tr("ダウンロードできませんでした（%1）").arg(reply->errorString()));
        return;
    }
    // The file must hold exactly the announced size; a short transfer fails here too.
    if (downloadTooLarge_ || !written || received != downloadSize_) {
        discard(tr("ダウンロードしたファイルの大きさが更新情報と合わないため、削除しました"));
        return;
    }
    QFile part(partPath);
    bool valid = false;
    // The file is mapped when possible, else read whole; either way the signature covers its
    // entire content.
    if (part.open(QIODevice::ReadOnly)) {
        const uchar* data = part.map(0, part.size());
        const QByteArray whole = data ? QByteArray() : part.readAll();
        const QByteArrayView message = data ? QByteArrayView(reinterpret_cast<const char*>(data), part.size())
                                            : QByteArrayView(whole);
        valid = Ed25519::verify(configuration_.publicKey, message, downloadSignature_);
        part.close();
    }
    if (!valid) {
        discard(tr("署名が正しくないため、ダウンロードしたファイルを削除しました"));
        return;
    }
    // QFile::rename does not overwrite, so a file that appeared at the target meanwhile makes this
    // fail.
    if (!QFile::rename(partPath, downloadedFile_)) {
        discard(tr("ダウンロードしたファイルを保存できませんでした"));
        return;
    }
    progress_ = 1.0;
    emit progressChanged();
    setState(State::Downloaded);
}

} // namespace vantrel::app
