// The move into ~/Applications on the real file system and real processes, in a temporary home:
// copying a bundle, the freedesktop Trash, ending a running older copy, starting the new copy,
// a destination that cannot be written (revealed through a file manager on a private bus), the
// user's own folder names from user-dirs.dirs, and the menu entry of the moved copy.
#include "app/install/FileManager.h"
#include "app/install/FreedesktopTrash.h"
#include "app/install/MoveToApplications.h"
#include "app/install/SystemInstall.h"
#include "app/install/SystemInstallFileSystem.h"
#include "app/install/UserMenuEntry.h"
#include "core/install/InstallLocation.h"
#include "core/install/MovePromptSettings.h"
#include "tests/fakes/MemoryDefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::app;
using vantrel::fakes::MemoryDefaults;

namespace {

// Creates missing parent folders first. A failed open is recorded by QVERIFY2, which returns from
// this helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    file.close();
    // Permissions are applied after closing, and only when some were passed; with the default
    // empty set, the file keeps the mode it was created with.
    if (permissions)
        file.setPermissions(permissions);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, so content comparisons fail instead of
    // erroring.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Owner read, write and execute only: enough for the bundle's shell script to be run.
constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A bundle whose program writes "started" next to the bundle when launched.
void makeBundle(const QString& bundle)
{
    // dirname of $0 is the bundle's bin folder, so the marker lands in the bundle root. Tests poll
    // for that "started" file to learn that the copy was launched.
    writeFile(bundle + "/bin/layout-vantrel", "#!/bin/sh\necho started > \"$(dirname \"$0\")/../started\"\n",
              executable);
    writeFile(bundle + "/share/vantrel/help/accessibility.html", "<p>help</p>");
    writeFile(bundle + "/Info.json", "{\"BundleName\": \"Layout Vantrel\"}");
    // A relative link, so the copy test can check that links stay links and resolve inside the
    // copy.
    QFile::link("share/vantrel/help", bundle + "/help");
}

// A stand-in for the desktop's file manager on the test's own session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Collects the URIs of every ShowItems call received on the bus, across calls.
    QStringList shown;

public slots:
    // The name and signature match the FileManager1 method, so ExportAllSlots exposes this slot
    // under that interface. The startup id is ignored.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Gives the same fixed answer on every ask and counts asks and failure reports, so tests can
// assert whether the prompt was shown and whether a failure was reported.
class ScriptedPrompt final : public MovePrompt {
public:
    explicit ScriptedPrompt(Answer answer)
        : answer_(answer)
    {
    }
    Answer ask() override
    {
        ++asked;
        return answer_;
    }
    void reportFailure() override { ++failuresReported; }

    int asked = 0;
    int failuresReported = 0;

private:
    Answer answer_;
};

} // namespace

class SystemInstallTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // home_ and dataHome_ are shared by all tests, so later tests remove folders such as
        // Downloads or Applications before reusing them.
        QVERIFY(home_.isValid());
        dataHome_ = home_.filePath(".local/share");
        QDir().mkpath(dataHome_);

        // A private session bus, so the real desktop is never touched.
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // --print-address=1 makes the daemon write its address to standard output; the first line
        // read, within 10 s, is that address.
        QVERIFY(bus_.waitForStarted());
        QVERIFY(bus_.waitForReadyRead(10'000));
        busAddress_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QVERIFY(!busAddress_.isEmpty());
    }

    void cleanupTestCase()
    {
        // Both named connections opened by the unwritable-destination test are closed before the
        // daemon they point at is stopped.
        QDBusConnection::disconnectFromBus("firstrun-test");
        QDBusConnection::disconnectFromBus("firstrun-files");
        bus_.terminate();
        bus_.waitForFinished();
    }

    void copyKeepsTheWholeTreeAndNeverHalfWrites()
    {
        const QString from = home_.filePath("copy/Source.app");
        makeBundle(from);
        SystemInstallFileSystem files(dataHome_.toStdString());

        const QString to = home_.filePath("copy/Target.app");
        // The copy must keep file contents, the executable bit and the symlink as a link.
        QVERIFY(files.copy(from.toStdString(), to.toStdString()));
        QCOMPARE(readFile(to + "/share/vantrel/help/accessibility.html"), QByteArray("<p>help</p>"));
        QVERIFY(QFileInfo(to + "/bin/layout-vantrel").isExecutable());
        QVERIFY(QFileInfo(to + "/help").isSymLink());
        // The link is relative, so in the copy it resolves to the copy's own share folder, not
        // back into Source.app.
        QCOMPARE(QFileInfo(to + "/help").symLinkTarget(), QFileInfo(to + "/share/vantrel/help").absoluteFilePath());

        // The target exists already, or the source does not: refused, nothing left behind.
        QVERIFY(!files.copy(from.toStdString(), to.toStdString()));
        // A missing source is refused as well.
        QVERIFY(!files.copy(home_.filePath("copy/Missing.app").toStdString(), home_.filePath("copy/Other.app").toStdString()));
        // Hidden entries are listed too, so any partial or temporary entry left by the two refused
        // copies would show up here.
        QCOMPARE(QDir(home_.filePath("copy")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"Source.app", "Target.app"}));

        QVERIFY(files.exists(to.toStdString()));
        QVERIFY(files.isWritableDirectory(home_.filePath("copy").toStdString()));
        // False for a regular file and for a path that does not exist.
        QVERIFY(!files.isWritableDirectory((to + "/Info.json").toStdString()));
        QVERIFY(!files.isWritableDirectory(home_.filePath("nowhere").toStdString()));
    }

    void trashedItemsCanBePutBack()
    {
        const QString item = home_.filePath("Downloads/Layout Vantrel.app");
        makeBundle(item);
        makeBundle(home_.filePath("Elsewhere/Layout Vantrel.app"));

        // The trash lives under the given data home, with "files" and "info" subfolders.
        QVERIFY(FreedesktopTrash::moveToTrash(item.toStdString(), dataHome_.toStdString()));
        QVERIFY(!QFileInfo::exists(item));
        const QString trash = dataHome_ + "/Trash";
        QVERIFY(QFileInfo::exists(trash + "/files/Layout Vantrel.app/bin/layout-vantrel"));
        const QString info = QString::fromUtf8(readFile(trash + "/info/Layout Vantrel.app.trashinfo"));
        QVERIFY2(info.startsWith("[Trash Info]\nPath="), qPrintable(info));
        // Path is the original absolute path, percent-encoded with "/" kept, so the space in the
        // name becomes %20 as the next line checks.
        QVERIFY(info.contains("Path=" + QUrl::toPercentEncoding(item, "/") + "\n"));
        QVERIFY(info.contains("Layout%20Vantrel.app"));
        // Whatever follows DeletionDate= must parse as an ISO date.
        QVERIFY(QDateTime::fromString(info.section("DeletionDate=", 1).trimmed(), Qt::ISODate).isValid());
        // The trash folder is made without group or other read permission.
        QCOMPARE(QFileInfo(trash).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        // A second item of the same name gets a name of its own.
        QVERIFY(FreedesktopTrash::moveToTrash(home_.filePath("Elsewhere/Layout Vantrel.app").toStdString(),
                                              dataHome_.toStdString()));
        // The second item with the same name gets ".2" appended, and its info file takes that same
        // name.
        QVERIFY(QFileInfo::exists(trash + "/files/Layout Vantrel.app.2"));
        QVERIFY(QFileInfo::exists(trash + "/info/Layout Vantrel.app.2.trashinfo"));

        // Trashing a missing path returns false.
        QVERIFY(!FreedesktopTrash::moveToTrash(home_.filePath("Missing.app").toStdString(), dataHome_.toStdString()));
    }

    // A first login's data folder may not exist yet: the trash is made inside it, and nothing
    // lands in the current directory.
    void theTrashIsMadeWhereTheDataFolderIsMissing()
    {
        const QString item = home_.filePath("Fresh/Layout Vantrel.app");
        makeBundle(item);
        const QString freshData = home_.filePath("fresh/.local/share");
        QVERIFY(!QFileInfo::exists(freshData));

        // freshData does not exist yet, so moveToTrash must create the whole Trash tree under it.
        QVERIFY(FreedesktopTrash::moveToTrash(item.toStdString(), freshData.toStdString()));
        QVERIFY(!QFileInfo::exists(item));
        QVERIFY(QFileInfo::exists(freshData + "/Trash/files/Layout Vantrel.app/bin/layout-vantrel"));
        QVERIFY(QFileInfo::exists(freshData + "/Trash/info/Layout Vantrel.app.trashinfo"));
        // Checks that nothing was created relative to the working directory instead.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("files/Layout Vantrel.app")));
    }

    void aRunningOlderCopyIsEndedBeforeTheWaitRunsOut()
    {
        const QString bundle = home_.filePath("Applications/Layout Vantrel.app");
        QDir().mkpath(bundle + "/bin");
        // A copy of sleep inside the bundle, so this process's executable path lies in the bundle.
        // The unrelated sleep runs the same program from outside and must survive.
        QVERIFY(QFile::copy("/bin/sleep", bundle + "/bin/layout-vantrel"));
        QProcess old;
        old.start(bundle + "/bin/layout-vantrel", {"60"});
        QVERIFY(old.waitForStarted());
        QProcess unrelated; // same program elsewhere: left alone
        unrelated.start("/bin/sleep", {"60"});
        QVERIFY(unrelated.waitForStarted());

        // An unconnected default bus connection and an opener that reports success; neither is
        // used on this path.
        SystemInstall system("layout-vantrel", FileManager(QDBusConnection(QString()), [](const QUrl&) { return true; }));
        system.terminateRunningInstances(bundle.toStdString());
        // It returned because the copy ended, not because the wait ran out.
        QVERIFY(old.waitForFinished(0) || old.state() == QProcess::NotRunning);
        QCOMPARE(old.exitStatus(), QProcess::CrashExit);
        // QProcess reports death by a signal as a crash exit.
        QCOMPARE(old.error(), QProcess::Crashed); // by SIGTERM
        QCOMPARE(unrelated.state(), QProcess::Running);
        unrelated.kill();
        unrelated.waitForFinished();

        // Nothing runs from there now.
        system.terminateRunningInstances(bundle.toStdString());
        QDir(bundle).removeRecursively();
    }

    void movingFromDownloadsStartsTheNewCopyAndTrashesTheOld()
    {
        const QString source = home_.filePath("Downloads/Layout Vantrel.app");
        // Folders left in the shared home by earlier tests are removed, so this test starts clean.
        QDir(source).removeRecursively();
        makeBundle(source);
        const QString applications = home_.filePath("Applications");
        QDir(applications).removeRecursively();

        MemoryDefaults defaults;
        SystemInstallFileSystem files(dataHome_.toStdString());
        QStringList opened;
        SystemInstall system("layout-vantrel", FileManager(QDBusConnection(QString()), [&opened](const QUrl& url) {
                                 opened << url.toLocalFile();
                                 return true;
                             }));
        // The move is accepted without "don't ask again", so the setting key stays unset, as
        // checked below.
        ScriptedPrompt prompt({.move = true, .dontAskAgain = false});
        const bool moved = MoveToApplications::runIfNeeded({
            .bundlePath = source,
            .home = home_.path(),
            .destinationFolder = applications,
            .appName = "Layout Vantrel",
            .defaults = defaults,
            .fileSystem = files,
            .system = system,
            .prompt = prompt,
        });
        QVERIFY(moved);
        QCOMPARE(prompt.asked, 1);
        QCOMPARE(prompt.failuresReported, 0);
        QVERIFY(!QFileInfo::exists(source));
        QVERIFY(QFileInfo::exists(applications + "/Layout Vantrel.app/Info.json"));
        // The new copy runs asynchronously; its script's marker is polled for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(applications + "/Layout Vantrel.app/started"), QByteArray("started\n"), 10'000);
        // On success no folder is opened.
        QVERIFY(opened.isEmpty());
        QVERIFY(!defaults.boolValue(core::MovePromptSettings::key));

        // Started again from ~/Applications: nothing is asked.
        ScriptedPrompt again({.move = true});
        // The fields are given positionally, in declaration order. The bundle already sits in the
        // destination folder, so nothing is asked and false is returned.
        QVERIFY(!MoveToApplications::runIfNeeded({applications + "/Layout Vantrel.app", home_.path(), applications,
                                                  "Layout Vantrel", defaults, files, system, again}));
        QCOMPARE(again.asked, 0);
    }

    void declinedForGoodIsNotAskedAgain()
    {
        const QString source = home_.filePath("Desktop/Layout Vantrel.app");
        makeBundle(source);
        MemoryDefaults defaults;
        SystemInstallFileSystem files(dataHome_.toStdString());
        SystemInstall system("layout-vantrel", FileManager(QDBusConnection(QString()), [](const QUrl&) { return true; }));

        // Declined with "don't ask again": the setting is stored, nothing moves, and the
        // destination folder is never created.
        ScriptedPrompt declined({.move = false, .dontAskAgain = true});
        QVERIFY(!MoveToApplications::runIfNeeded({source, home_.path(), home_.filePath("Applications2"),
                                                  "Layout Vantrel", defaults, files, system, declined}));
        QCOMPARE(declined.asked, 1);
        QVERIFY(defaults.boolValue(core::MovePromptSettings::key));
        QVERIFY(QFileInfo::exists(source));
        QVERIFY(!QFileInfo::exists(home_.filePath("Applications2")));

        ScriptedPrompt later({.move = true});
        // This prompt would accept, but the stored setting stops it from being asked.
        QVERIFY(!MoveToApplications::runIfNeeded({source, home_.path(), home_.filePath("Applications2"),
                                                  "Layout Vantrel", defaults, files, system, later}));
        QCOMPARE(later.asked, 0);
    }

    void anUnwritableDestinationIsRevealedAndReported_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("a file where the folder should be") << false;
        QTest::newRow("a read-only folder") << true;
    }

    void anUnwritableDestinationIsRevealedAndReported()
    {
        QFETCH(bool, readOnlyFolder);
        // Root ignores permission bits, so the read-only case cannot fail for it.
        if (readOnlyFolder && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString source = home_.filePath("Downloads/Locked/Layout Vantrel.app");
        QDir(source).removeRecursively();
        makeBundle(source);
        const QString locked = home_.filePath(readOnlyFolder ? "LockedApplications" : "FileApplications");
        if (readOnlyFolder) {
            QDir().mkpath(locked);
            // Owner read and search without write.
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            // A regular file sits where the destination folder should be.
            writeFile(locked, "not a folder");
        }

        // The service lives on its own connection, so the client's call has to go through the
        // daemon.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, "firstrun-files");
        QVERIFY(bus.isConnected());
        FakeFileManager fileManager;
        QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
        QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));

        // The file manager is called from another connection, as it would be from the app.
        QDBusConnection client = QDBusConnection::connectToBus(busAddress_, "firstrun-test");
        QStringList opened;
        MemoryDefaults defaults;
        SystemInstallFileSystem files(dataHome_.toStdString());
        SystemInstall system("layout-vantrel", FileManager(client, [&opened](const QUrl& url) {
                                 opened << url.toLocalFile();
                                 return true;
                             }));
        ScriptedPrompt prompt({.move = true});

        // The file manager answers from this thread's event loop, so the blocking call runs on
        // another thread.
        bool moved = true;
        // runIfNeeded blocks in the D-Bus call; the fake answers only while this thread's event
        // loop runs, which QTRY_VERIFY spins while it waits.
        std::thread mover([&] {
            moved = MoveToApplications::runIfNeeded(
                {source, home_.path(), locked, "Layout Vantrel", defaults, files, system, prompt});
        });
        QTRY_VERIFY_WITH_TIMEOUT(!fileManager.shown.isEmpty(), 10'000);
        mover.join();
        QVERIFY(!moved);
        QCOMPARE(prompt.failuresReported, 1);
        // The file manager was shown the source bundle, and the opener was given only the
        // destination, so the user sees both sides of the failed move.
        QCOMPARE(fileManager.shown, QStringList{QUrl::fromLocalFile(source).toString()});
        QCOMPARE(opened, QStringList{locked});
        QVERIFY(QFileInfo::exists(source + "/bin/layout-vantrel"));
        QVERIFY(!QFileInfo::exists(locked + "/Layout Vantrel.app"));

        // Without a file manager on the bus, the folder holding the app is opened instead.
        bus.unregisterObject("/org/freedesktop/FileManager1");
        bus.unregisterService("org.freedesktop.FileManager1");
        opened.clear();
        // With the service gone, reveal opens the source's parent folder, then the destination, in
        // that order.
        system.reveal(source.toStdString(), locked.toStdString());
        QCOMPARE(opened, QStringList({QFileInfo(source).absolutePath(), locked}));
        // Write permission is given back so the temporary home can be removed.
        if (readOnlyFolder)
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The user's download and desktop folders as xdg-user-dirs writes them, read through Qt.
    void userDirsNameTheFoldersMovedFrom_data()
    {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("expected");
        const QByteArray japanese = "# This file is written by xdg-user-dirs-update\n"
                                    "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
                                    "XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n"
                                    "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n";
        // "ok" means the location needs no move; the other values name the folder the app is to be
        // moved from.
        QTest::newRow("ja downloads") << japanese << "~/ダウンロード/Layout Vantrel.app" << "downloads";
        QTest::newRow("ja desktop") << japanese << "~/デスクトップ/sub/Layout Vantrel.app" << "desktop";
        QTest::newRow("ja, English folder left over") << japanese << "~/Downloads/Layout Vantrel.app" << "downloads";
        QTest::newRow("ja documents") << japanese << "~/ドキュメント/Layout Vantrel.app" << "ok";
        QTest::newRow("ja applications") << japanese << "~/Applications/Layout Vantrel.app" << "ok";
        // Without a user-dirs file, the English default names apply: Downloads matches, and the
        // Japanese name is an ordinary folder.
        QTest::newRow("no file") << QByteArray() << "~/Downloads/Layout Vantrel.app" << "downloads";
        QTest::newRow("no file, Japanese name") << QByteArray() << "~/ダウンロード/Layout Vantrel.app" << "ok";
        // Absolute paths are taken as they stand, without $HOME.
        QTest::newRow("absolute path") << QByteArray("XDG_DOWNLOAD_DIR=\"/tmp/vantrel-dl\"\n")
                                       << "/tmp/vantrel-dl/Layout Vantrel.app" << "downloads";
        QTest::newRow("trailing slash") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n")
                                        << "~/Schreibtisch/Layout Vantrel.app" << "desktop";
        // A folder set to the home itself is turned off: the home does not become Downloads.
        QTest::newRow("turned off") << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME\"\n")
                                    << "~/Projects/Layout Vantrel.app" << "ok";
        // A commented-out line is ignored, so Incoming stays an ordinary folder.
        QTest::newRow("commented out") << QByteArray("#XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n")
                                       << "~/Incoming/Layout Vantrel.app" << "ok";
    }
    void userDirsNameTheFoldersMovedFrom()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, app);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QTemporaryDir config;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Both variables point at this row's temporary folders. They are restored before any
        // QCOMPARE, which would return early and leave them changed.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (!userDirs.isEmpty())
            writeFile(config.filePath("user-dirs.dirs"), userDirs);

        const core::UserFolders folders = MoveToApplications::desktopUserFolders(home.path());
        // A leading ~ is expanded against the temporary home; other paths pass through as they
        // are.
        const QString path = app.startsWith('~') ? home.path() + app.mid(1) : app;
        const core::InstallStatus status =
            core::InstallLocation::evaluate(path.toStdString(), home.path().toStdString(), folders);
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);

        // A status that is not ok is read through its move source; any source other than the two
        // names maps to "other".
        const QString actual = status.isOk() ? "ok"
            : *status.moveSource() == core::MoveSource::downloads ? "downloads"
            : *status.moveSource() == core::MoveSource::desktop   ? "desktop"
                                                                   : "other";
        QCOMPARE(actual, expected);
    }

    // Moved out of the localized Downloads folder, the new copy gets its menu entry and icon.
    void theMovedCopyIsInTheMenu()
    {
        // The Japanese downloads folder is passed directly as userFolders, so no user-dirs file is
        // needed.
        const QString downloads = home_.filePath("ダウンロード");
        const QString source = downloads + "/Layout Vantrel.app";
        makeBundle(source);
        QVERIFY(QDir().mkpath(source + "/share/applications"));
        // The desktop entry comes from the path the build defines in this macro.
        QVERIFY(QFile::copy(VANTREL_DESKTOP_ENTRY_FILE, source + "/share/applications/layout-vantrel.desktop"));
        writeFile(source + "/share/icons/hicolor/scalable/apps/layout-vantrel.svg", "<svg/>");
        writeFile(source + "/share/icons/hicolor/16x16/apps/layout-vantrel.png", "png");
        const QString applications = home_.filePath("Applications");
        QDir(applications).removeRecursively();
        const QString menuData = home_.filePath("menu-data");

        MemoryDefaults defaults;
        SystemInstallFileSystem files(dataHome_.toStdString());
        SystemInstall system("layout-vantrel", FileManager(QDBusConnection(QString()), [](const QUrl&) { return true; }));
        ScriptedPrompt prompt({.move = true});
        QStringList movedTo;
        // The moved callback receives the new bundle path and installs the menu entry from it.
        QVERIFY(MoveToApplications::runIfNeeded({
            .bundlePath = source,
            .home = home_.path(),
            .destinationFolder = applications,
            .appName = "Layout Vantrel",
            .defaults = defaults,
            .fileSystem = files,
            .system = system,
            .prompt = prompt,
            .userFolders = core::UserFolders{{downloads.toStdString()}, {}},
            .moved = [&](const QString& bundle) {
                movedTo << bundle;
                QVERIFY(UserMenuEntry::install(bundle, "layout-vantrel", menuData));
            },
        }));
        const QString bundle = applications + "/Layout Vantrel.app";
        QCOMPARE(movedTo, QStringList{bundle});
        QVERIFY(!QFileInfo::exists(source));

        const QString entryPath = menuData + "/applications/layout-vantrel.desktop";
        const QByteArray entry = readFile(entryPath);
        // Exec holds the quoted full path into the moved copy, because the path contains a space.
        QVERIFY2(entry.contains("\nExec=\"" + bundle.toUtf8() + "/bin/layout-vantrel\"\n"), entry.constData());
        QVERIFY(entry.contains("\nIcon=layout-vantrel\n"));
        QCOMPARE(readFile(menuData + "/icons/hicolor/scalable/apps/layout-vantrel.svg"), QByteArray("<svg/>"));
        QCOMPARE(readFile(menuData + "/icons/hicolor/16x16/apps/layout-vantrel.png"), QByteArray("png"));
        QProcess validate;
        // The entry must validate with no output at all and exit status 0.
        validate.start("desktop-file-validate", {entryPath});
        QVERIFY(validate.waitForFinished(30'000));
        QCOMPARE(validate.readAllStandardOutput() + validate.readAllStandardError(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);
        // The moved copy is also started.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(bundle + "/started"), QByteArray("started\n"), 10'000);
    }

    // A bundle put into ~/Applications by hand gets its menu entry at its start: when there is
    // none, or the one there starts a program that is gone. One that starts another existing copy
    // stays; a program that is not a bundle in ~/Applications writes nothing.
    void aBundleCopiedByHandIsPutInTheMenu_data()
    {
        QTest::addColumn<QString>("where");     // the bundle's folder under the home
        QTest::addColumn<QString>("entryExec"); // the Exec line already there; "-": no entry
        QTest::addColumn<bool>("written");
        QTest::newRow("no entry") << "Applications" << "-" << true;
        QTest::newRow("entry of a removed copy") << "Applications" << "\"/gone/Old Vantrel.app/bin/layout-vantrel\"" << true;
        QTest::newRow("entry of a name not on PATH") << "Applications" << "layout-vantrel-nowhere" << true;
        // @HOME@ is replaced with the temporary home; Other.app exists there, so the entry is
        // kept.
        QTest::newRow("entry of another copy") << "Applications" << "\"@HOME@/Other.app/bin/layout-vantrel\" %U" << false;
        // A bare name found on PATH counts as an existing program.
        QTest::newRow("entry of a program on PATH") << "Applications" << "sh" << false;
        QTest::newRow("entry of this copy") << "Applications" << "\"@HOME@/Applications/Layout Vantrel.app/bin/layout-vantrel\"" << false;
        QTest::newRow("bundle in Downloads") << "Downloads" << "-" << false;
        QTest::newRow("bundle deeper in Applications") << "Applications/tools" << "-" << false;
    }

    void aBundleCopiedByHandIsPutInTheMenu()
    {
        QFETCH(QString, where);
        QFETCH(QString, entryExec);
        QFETCH(bool, written);
        QTemporaryDir home;
        const QString bundle = home.filePath(where + "/Layout Vantrel.app");
        makeBundle(bundle);
        QVERIFY(QDir().mkpath(bundle + "/share/applications"));
        QVERIFY(QFile::copy(VANTREL_DESKTOP_ENTRY_FILE, bundle + "/share/applications/layout-vantrel.desktop"));
        writeFile(bundle + "/share/icons/hicolor/scalable/apps/layout-vantrel.svg", "<svg/>");
        makeBundle(home.filePath("Other.app"));
        const QString menuData = home.filePath("data");
        const QString entryPath = menuData + "/applications/layout-vantrel.desktop";
        // A minimal existing entry carrying the row's Exec line, written only when the row has
        // one.
        const QByteArray before = "[Desktop Entry]\nType=Application\nName=Layout Vantrel\nExec="
            + QString(entryExec).replace("@HOME@", home.path()).toUtf8() + "\n";
        if (entryExec != "-")
            writeFile(entryPath, before);

        // The return value tells whether an entry was written.
        QCOMPARE(UserMenuEntry::refresh(bundle + "/bin/layout-vantrel", home.filePath("Applications"), menuData), written);
        const QByteArray entry = readFile(entryPath);
        if (written) {
            QVERIFY2(entry.contains("\nExec=\"" + bundle.toUtf8() + "/bin/layout-vantrel\"\n"), entry.constData());
            QCOMPARE(readFile(menuData + "/icons/hicolor/scalable/apps/layout-vantrel.svg"), QByteArray("<svg/>"));
            // Written once, the entry is this copy's from then on.
            QVERIFY(!UserMenuEntry::refresh(bundle + "/bin/layout-vantrel", home.filePath("Applications"), menuData));
        } else {
            // An entry not written stays byte for byte as before, or stays absent, and no icons
            // are copied.
            QCOMPARE(entry, entryExec == "-" ? QByteArray() : before);
            QVERIFY(!QFileInfo::exists(menuData + "/icons"));
        }
    }

    // A system install or a build is never given a user menu entry.
    void aProgramOutsideABundleWritesNoEntry()
    {
        QTemporaryDir home;
        // A program in Applications/bin that does not sit inside a .app bundle.
        writeFile(home.filePath("Applications/bin/layout-vantrel"), "#!/bin/sh\n", executable);
        const QString menuData = home.filePath("data");
        QVERIFY(!UserMenuEntry::refresh(home.filePath("Applications/bin/layout-vantrel"), home.filePath("Applications"), menuData));
        // A program under /usr is refused as well, and the menu data folder is never created.
        QVERIFY(!UserMenuEntry::refresh("/usr/bin/layout-vantrel", "/usr", menuData));
        QVERIFY(!QFileInfo::exists(menuData));
    }

    void theUnmountScriptTakesThePathOnlyAsAnArgument()
    {
        // The script never contains the path; a path with shell syntax stays a path.
        const QString script = QString::fromLatin1(SystemInstall::detachScript);
        // The path reaches the script only as its first argument.
        QVERIFY(script.contains("\"$1\""));
        QVERIFY(!script.contains("$@") && !script.contains("eval"));
        QProcess shell;
        const QString marker = home_.filePath("injected");
        const QString hostile = "/Volumes/x\"; touch " + marker + "; \"";
        // The sleep is removed and umount is replaced by printf so the script runs at once. "sh"
        // fills $0, and the hostile path becomes $1.
        shell.start("/bin/sh", {"-c", QString(script).replace("sleep 3; ", "").replace("umount", "printf %s"), "sh", hostile});
        QVERIFY(shell.waitForFinished());
        // The marker is absent only if the quote and the touch stayed inside the argument.
        QVERIFY(!QFileInfo::exists(marker));
    }

private:
    // One temporary home shared by every test that does not make its own.
    QTemporaryDir home_;
    QString dataHome_;
    QProcess bus_;
    // Read from the private daemon in initTestCase and used for both named connections.
    QString busAddress_;
};

QTEST_GUILESS_MAIN(SystemInstallTest)
#include "SystemInstallTest.moc"
