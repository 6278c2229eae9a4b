// The updater against a real HTTPS server on the loopback interface, with a certificate and an
// Ed25519 key made for the test run.
#include "LocalHttpsServer.h"

#include "app/updates/Ed25519.h"
#include "app/updates/UpdaterBridge.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>

#include <memory>

using namespace vantrel;
using namespace vantrel::app;
using State = UpdaterBridge::State;

namespace {

// An Ed25519 key pair for signing test downloads.
class SigningKey {
public:
    // Each instance generates its own random Ed25519 pair, so a second SigningKey has a different
    // public key, as signaturesAreCheckedStrictly needs.
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(key_); }

    QByteArray publicKey() const
    {
        // Ed25519 public keys are 32 raw bytes, the form configuration.publicKey takes.
        QByteArray raw(32, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &length);
        return raw;
    }

    QByteArray sign(const QByteArray& message) const
    {
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 signs the whole message in one pass with no separate digest, hence the null
        // digest type and the single EVP_DigestSign call that yields 64 bytes.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* key_ = nullptr;
};

QByteArray feed(const QString& version, const QString& url, qint64 size, const QByteArray& signature,
                const QString& notes = {})
{
    // The size goes in as a double because JSON numbers are doubles, and the signature as Base64
    // text.
    return QJsonDocument(QJsonObject{{"version", version},
                                     {"url", url},
                                     {"size", double(size)},
                                     {"signature", QString::fromLatin1(signature.toBase64())},
                                     {"notes", notes}})
        .toJson();
}

} // namespace

class UpdaterBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        QVERIFY2(server_.start(folder_.path()), "could not start the local HTTPS server");
        // Shared by every test, like the server: 29 bytes repeated 4096 times, 118784 bytes in
        // all.
        payload_ = QByteArray("Layout Vantrel 0.2.0 archive\n").repeated(4096);
        server_.setResponse("/downloads/Layout-Vantrel-0.2.0.tar.gz", payload_);
    }

    void init()
    {
        // Fresh folders before each test keep one test's downloads and saved settings out of the
        // next. Within a single test, updaters from makeUpdater share settings_, which the
        // persistence checks rely on.
        downloads_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<QTemporaryDir>();
    }

    std::unique_ptr<UpdaterBridge> makeUpdater(const QString& currentVersion = "0.1.0")
    {
        UpdaterBridge::Configuration configuration;
        configuration.feed = QUrl(server_.url("/feed.json"));
        configuration.publicKey = key_.publicKey();
        configuration.currentVersion = currentVersion;
        auto updater = std::make_unique<UpdaterBridge>(configuration, settings_->filePath("updater.ini"));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates({server_.certificate()});
        updater->setSslConfiguration(ssl);
        updater->setDownloadFolder(downloads_->path());
        updater->notify = [this](const QString& title, const QString& body) { notifications_ << title + "|" + body; };
        // Cleared for each new updater, so a test sees only what its latest updater reported.
        notifications_.clear();
        return updater;
    }

    void upToDate()
    {
        // The feed's version equals the current one, 0.1.0, so the check ends in UpToDate.
        server_.setResponse("/feed.json", feed("0.1.0", "/downloads/Layout-Vantrel-0.2.0.tar.gz", payload_.size(),
                                               key_.sign(payload_)));
        auto updater = makeUpdater("0.1.0");
        QSignalSpy window(updater.get(), &UpdaterBridge::windowRequested);
        QVERIFY(updater->canCheckForUpdates());
        updater->checkForUpdates();
        // The window request and the Checking state come at once. The reply arrives later through
        // the event loop, which QTRY_COMPARE spins.
        QCOMPARE(window.count(), 1);
        QCOMPARE(updater->state(), State::Checking);
        // While one check is running, another is refused.
        QVERIFY(!updater->canCheckForUpdates());
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::UpToDate, 15'000);
        QVERIFY(updater->canCheckForUpdates());
    }

    void aNewerVersionDownloadedAndVerified()
    {
        server_.setResponse("/feed.json", feed("0.2.0", "/downloads/Layout-Vantrel-0.2.0.tar.gz", payload_.size(),
                                               key_.sign(payload_), "速くなりました"));
        auto updater = makeUpdater();
        updater->checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Available, 15'000);
        QCOMPARE(updater->latestVersion(), QStringLiteral("0.2.0"));
        QCOMPARE(updater->notes(), QStringLiteral("速くなりました"));
        QVERIFY(notifications_.isEmpty()); // a manual check reports in its window

        QSignalSpy progress(updater.get(), &UpdaterBridge::progressChanged);
        updater->download();
        QCOMPARE(updater->state(), State::Downloading);
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Downloaded, 15'000);
        // At least two progress signals are expected over the 118784-byte payload, and the last
        // value reports 1.0.
        QVERIFY(progress.count() >= 2);
        QCOMPARE(updater->progress(), 1.0);
        const QString file = downloads_->filePath("Layout-Vantrel-0.2.0.tar.gz");
        QCOMPARE(updater->downloadedFile(), file);
        QFile downloaded(file);
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), payload_);
        // Hidden files are listed too, so the folder must hold only the final file, with no
        // partial or temporary file left beside it.
        QCOMPARE(QDir(downloads_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Layout-Vantrel-0.2.0.tar.gz"});
    }

    void aDownloadThatDoesNotMatchIsDeleted_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<qint64>("announcedSize");
        QTest::addColumn<QString>("messagePart");
        // Each row serves bytes that fail a different check, while the feed announces and signs
        // the genuine payload. The changes are one byte at index 100, five extra bytes, or only
        // the first 1000 bytes.
        QByteArray tampered = payload_;
        tampered[100] = 'X';
        QTest::newRow("tampered") << tampered << qint64(payload_.size()) << QStringLiteral("署名");
        QTest::newRow("longer than announced") << payload_ + "extra" << qint64(payload_.size()) << QStringLiteral("大きさ");
        QTest::newRow("shorter than announced") << payload_.left(1000) << qint64(payload_.size()) << QStringLiteral("大きさ");
    }

    void aDownloadThatDoesNotMatchIsDeleted()
    {
        QFETCH(QByteArray, served);
        QFETCH(qint64, announcedSize);
        QFETCH(QString, messagePart);
        server_.setResponse("/downloads/bad.tar.gz", served);
        // The signature is always over payload_, not over `served`, so only the served bytes
        // differ from what the feed promises.
        server_.setResponse("/feed.json", feed("0.2.0", "/downloads/bad.tar.gz", announcedSize, key_.sign(payload_)));
        auto updater = makeUpdater();
        updater->checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Available, 15'000);
        updater->download();
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Failed, 15'000);
        QVERIFY2(updater->message().contains(messagePart), qPrintable(updater->message()));
        QVERIFY(updater->downloadedFile().isEmpty());
        // The rejected file must be gone from the folder, not merely left unreported.
        QVERIFY(QDir(downloads_->path()).isEmpty());
    }

    void aFeedThatMakesNoSense_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Each row breaks one requirement of the feed: not JSON, an empty version, a plain http
        // URL, size 0, or a 10-byte signature instead of 64.
        const QByteArray signature = key_.sign(payload_);
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("no version") << feed("", "/d.tar.gz", 10, signature);
        QTest::newRow("plain http download") << feed("0.2.0", "http://127.0.0.1/d.tar.gz", 10, signature);
        QTest::newRow("no size") << feed("0.2.0", "/d.tar.gz", 0, signature);
        QTest::newRow("short signature") << feed("0.2.0", "/d.tar.gz", 10, signature.left(10));
    }

    void aFeedThatMakesNoSense()
    {
        QFETCH(QByteArray, body);
        server_.setResponse("/feed.json", body);
        auto updater = makeUpdater();
        updater->checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Failed, 15'000);
        // Every such feed ends in Failed with the same message prefix, whatever the cause.
        QVERIFY(updater->message().startsWith(QStringLiteral("更新を確認できませんでした")));
    }

    void aBackgroundCheckOnlyNotifies()
    {
        // 0.3.0 is newer than 0.1.0. The URL names the 0.2.0 archive, which this test never
        // downloads.
        server_.setResponse("/feed.json", feed("0.3.0", "/downloads/Layout-Vantrel-0.2.0.tar.gz", payload_.size(),
                                               key_.sign(payload_)));
        auto updater = makeUpdater();
        QSignalSpy window(updater.get(), &UpdaterBridge::windowRequested);
        // Unlike checkForUpdates, a background check opens no window and reports through notify
        // instead.
        updater->checkInBackground();
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Available, 15'000);
        QCOMPARE(window.count(), 0);
        QCOMPARE(notifications_.size(), 1);
        QVERIFY(notifications_.first().contains("0.3.0"));
    }

    void serverDown()
    {
        QTemporaryDir otherFolder;
        LocalHttpsServer down;
        // A second server is started only to obtain a port. Once it stops, nothing listens there.
        QVERIFY(down.start(otherFolder.path()));
        const QUrl feedUrl(down.url("/feed.json"));
        down.stop();

        UpdaterBridge::Configuration configuration;
        configuration.feed = feedUrl;
        configuration.publicKey = key_.publicKey();
        configuration.currentVersion = "0.1.0";
        UpdaterBridge updater(configuration, settings_->filePath("updater.ini"));
        int notified = 0;
        updater.notify = [&notified](const QString&, const QString&) { ++notified; };

        updater.checkInBackground(); // silent
        // A failed background check returns to Idle rather than Failed, and notify stays uncalled.
        QTRY_COMPARE_WITH_TIMEOUT(updater.state(), State::Idle, 15'000);
        updater.checkForUpdates();
        // The same failure in a manual check ends in Failed with the usual message prefix.
        QTRY_COMPARE_WITH_TIMEOUT(updater.state(), State::Failed, 15'000);
        QVERIFY(updater.message().startsWith(QStringLiteral("更新を確認できませんでした")));
        QCOMPARE(notified, 0);
    }

    void theAutomaticSwitchIsKeptByTheUpdater()
    {
        {
            // The inner scope destroys the first updater before the second is made. Both use the
            // same updater.ini in settings_.
            auto updater = makeUpdater();
            QVERIFY(updater->automaticallyChecksForUpdates());
            updater->setAutomaticallyChecksForUpdates(false);
        }
        auto again = makeUpdater();
        QVERIFY(!again->automaticallyChecksForUpdates());
    }

    void checksEveryDayWhileAutomaticChecksAreOn()
    {
        server_.setResponse("/feed.json", feed("0.1.0", "/downloads/Layout-Vantrel-0.2.0.tar.gz", payload_.size(),
                                               key_.sign(payload_)));
        // The check interval in milliseconds; the assertions below allow a minute of slack beneath
        // it.
        constexpr int day = UpdaterBridge::checkIntervalSeconds * 1000;
        auto updater = makeUpdater();
        QCOMPARE(updater->msUntilNextCheck(), -1); // nothing before the launch step starts it
        updater->start();
        const int first = updater->msUntilNextCheck();
        // Soon after a first start: about a minute (a coarse timer may report a little more).
        QVERIFY2(first > 0 && first <= 2 * 60'000, qPrintable(QString::number(first)));

        // Turning automatic checks off cancels the schedule, reported as -1, and turning them back
        // on schedules again.
        updater->setAutomaticallyChecksForUpdates(false);
        QCOMPARE(updater->msUntilNextCheck(), -1);
        updater->setAutomaticallyChecksForUpdates(true);
        QVERIFY(updater->msUntilNextCheck() > 0);

        updater->checkInBackground();
        QTRY_COMPARE_WITH_TIMEOUT(updater->state(), State::Idle, 15'000);
        // After a completed check, the next one is a full interval away, within a minute.
        QVERIFY(updater->msUntilNextCheck() > day - 60'000);

        // A later run remembers when the last check was.
        auto later = makeUpdater();
        // This updater reads the same settings_ as the first, so the saved time of the last check
        // carries over. start then waits almost a full interval instead of about a minute.
        later->start();
        QVERIFY(later->msUntilNextCheck() > day - 60'000);
    }

    void theConfigurationComesFromTheInformationFile()
    {
        const QString key = QString::fromLatin1(key_.publicKey().toBase64());
        // The key goes in as Base64 text, and configurationFrom must decode it back to the same 32
        // raw bytes.
        core::InfoDictionary info{{"UpdateFeedURL", std::string("https://updates.example.org/feed.json")},
                                  {"UpdatePublicEDKey", key.toStdString()},
                                  {"UpdateEnableAutomaticChecks", true}};
        const auto valid = UpdaterBridge::configurationFrom(info, "0.1.0");
        QVERIFY(valid.isValid());
        QCOMPARE(valid.feed, QUrl("https://updates.example.org/feed.json"));
        QCOMPARE(valid.publicKey, key_.publicKey());

        // Changing only the scheme to http makes the whole configuration invalid, and problem
        // starts with the offending key.
        info["UpdateFeedURL"] = std::string("http://updates.example.org/feed.json");
        const auto invalid = UpdaterBridge::configurationFrom(info, "0.1.0");
        QVERIFY(!invalid.isValid());
        QVERIFY(invalid.problem.startsWith("UpdateFeedURL"));
        UpdaterBridge updater(invalid, settings_->filePath("updater.ini"));
        // An updater built on an invalid configuration refuses checks, and a check attempted
        // anyway fails synchronously.
        QVERIFY(!updater.canCheckForUpdates());
        updater.checkForUpdates();
        QCOMPARE(updater.state(), State::Failed);
    }

    void signaturesAreCheckedStrictly()
    {
        const QByteArray message("message");
        const QByteArray signature = key_.sign(message);
        QVERIFY(Ed25519::verify(key_.publicKey(), message, signature));
        // Each changed input must be rejected: one letter of the message, another key pair, a
        // 31-byte key and a 63-byte signature.
        QVERIFY(!Ed25519::verify(key_.publicKey(), "messagE", signature));
        QVERIFY(!Ed25519::verify(SigningKey().publicKey(), message, signature));
        QVERIFY(!Ed25519::verify(key_.publicKey().left(31), message, signature));
        QVERIFY(!Ed25519::verify(key_.publicKey(), message, signature.left(63)));
    }

private:
    // Created once for the whole test case, except downloads_ and settings_, which init() remakes
    // before each test.
    QTemporaryDir folder_;
    LocalHttpsServer server_;
    SigningKey key_;
    QByteArray payload_;
    std::unique_ptr<QTemporaryDir> downloads_;
    std::unique_ptr<QTemporaryDir> settings_;
    // Each entry is "title|body", as joined by the notify callback set in makeUpdater.
    QStringList notifications_;
};

// A main without a GUI: the tests need an event loop for networking and timers, but no windows.
QTEST_GUILESS_MAIN(UpdaterBridgeTest)
#include "UpdaterBridgeTest.moc"
