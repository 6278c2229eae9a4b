// The desktop entry rewrite and the start at login, on real files; the entries written are
// checked with desktop-file-validate, as the desktop's menu and session would read them.
#include "app/platform/Autostart.h"
#include "app/platform/DesktopEntry.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel::app;

namespace {

// The path to the shipped desktop entry comes from a build definition.
const QString shippedEntry = QStringLiteral(VANTREL_DESKTOP_ENTRY_FILE);

QString readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the checks on its text fail instead of
    // crashing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // On a failed open, QVERIFY records the failure and returns from this helper, not from the
    // calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// desktop-file-validate's complaints about the file; empty when it passes.
QString validate(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("desktop-file-validate"), {path});
    // The process gets 30 s; a tool that cannot start or does not finish gives a non-empty
    // message, so the comparison with an empty string fails.
    if (!process.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // Warnings can come with exit code 0, so any output at all counts as a complaint.
    return process.exitCode() == 0 && output.trimmed().isEmpty() ? QString() : output;
}

} // namespace

class AutostartTest : public QObject {
    Q_OBJECT

private slots:
    void shippedEntryIsValid()
    {
        QCOMPARE(validate(shippedEntry), QString());
        const QString text = readAll(shippedEntry);
        for (const char* line : {"Name=Layout Vantrel", "Name[ja]=", "Comment=", "Icon=layout-vantrel",
                                 "Categories=Utility;", "StartupWMClass=layout-vantrel", "Exec=layout-vantrel"}) {
            // Prefixing "\n" makes each key match only at the start of a line; `Name[ja]=` and
            // `Comment=` are checked only for being present.
            QVERIFY2(text.contains(QLatin1String("\n") + QLatin1String(line)), line);
        }
    }

    void execValueQuotesAndEscapes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("value");
        // Plain paths and non-ASCII paths stay unquoted; a space, `$`, `"`, `\` or `'` puts the
        // value in double quotes.
        QTest::newRow("plain") << "/usr/bin/layout-vantrel" << "/usr/bin/layout-vantrel";
        QTest::newRow("space") << "/home/u/Applications/Layout Vantrel.app/bin/layout-vantrel"
                               << "\"/home/u/Applications/Layout Vantrel.app/bin/layout-vantrel\"";
        QTest::newRow("Japanese folder") << "/home/u/アプリ/bin/layout-vantrel" << "/home/u/アプリ/bin/layout-vantrel";
        // In the file, `$` and `"` get two backslashes (here written as four) and a backslash
        // becomes four, while `'` is only quoted and `%` is doubled without quotes.
        QTest::newRow("dollar") << "/opt/a$b/x" << "\"/opt/a\\\\$b/x\"";
        QTest::newRow("double quote") << "/opt/a\"b/x" << "\"/opt/a\\\\\"b/x\"";
        QTest::newRow("backslash") << "/opt/a\\b/x" << "\"/opt/a\\\\\\\\b/x\"";
        QTest::newRow("single quote") << "/opt/it's/x" << "\"/opt/it's/x\"";
        QTest::newRow("percent") << "/opt/100%/x" << "/opt/100%%/x";
    }
    void execValueQuotesAndEscapes()
    {
        QFETCH(QString, program);
        QFETCH(QString, value);
        QCOMPARE(DesktopEntry::execValue(program), value);
        // Read back from an entry, with a field code after it and in another group before it.
        QCOMPARE(DesktopEntry::program("[Desktop Action x]\nExec=other\n[Desktop Entry]\nName=A\nExec=" + value + " %U\n"),
                 program);
    }

    void rewritesOnlyTheMainGroupsExec()
    {
        const QString entry = QStringLiteral("[Desktop Entry]\nName=A\nName[ja]=エー\nTryExec=a\nExec=a --old\nIcon=a\n\n"
                                             "[Desktop Action panel]\nName=P\nExec=a --panel\n");
        // `TryExec` is removed, the main group's `Exec` is replaced, and every other line, the
        // action group's `Exec` among them, stays unchanged.
        QCOMPARE(DesktopEntry::withProgram(entry, QStringLiteral("/x/a")),
                 QStringLiteral("[Desktop Entry]\nName=A\nName[ja]=エー\nExec=/x/a\nIcon=a\n\n"
                                "[Desktop Action panel]\nName=P\nExec=a --panel\n"));
        // A main group without Exec gets one at its end, before the blank line.
        QCOMPARE(DesktopEntry::withProgram(QStringLiteral("# c\n[Desktop Entry]\nName=A\n\n[X]\nK=v\n"), QStringLiteral("/x/a")),
                 QStringLiteral("# c\n[Desktop Entry]\nName=A\nExec=/x/a\n\n[X]\nK=v\n"));
        // A main group that runs to the end of the text gets `Exec` as its last line.
        QCOMPARE(DesktopEntry::withProgram(QStringLiteral("[Desktop Entry]\nName=A\n"), QStringLiteral("/x/a")),
                 QStringLiteral("[Desktop Entry]\nName=A\nExec=/x/a\n"));
        // Text without a `[Desktop Entry]` group gives an empty string instead of a rewritten
        // entry.
        QCOMPARE(DesktopEntry::withProgram(QStringLiteral("[Other]\nExec=a\n"), QStringLiteral("/x/a")), QString());
    }

    void switchesTheLoginEntryOnAndOff()
    {
        QTemporaryDir dir;
        // The space in the folder name forces the quoted `Exec` that the check below looks for.
        const QString program = dir.filePath(QStringLiteral("Layout Vantrel.app/bin/layout-vantrel"));
        // The `config/autostart` folder does not exist yet, so turning on has to create it.
        Autostart autostart(dir.filePath(QStringLiteral("config/autostart")), shippedEntry, program);
        QSignalSpy changed(&autostart, &Autostart::enabledChanged);
        QVERIFY(!autostart.isEnabled());

        // On: the folder is made, the entry is the shipped one starting this program.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        QCOMPARE(changed.count(), 1);
        const QString entry = readAll(autostart.entryPath());
        QVERIFY2(entry.contains(QLatin1String("\nExec=\"") + program + QLatin1String("\"\n")), qPrintable(entry));
        QVERIFY(entry.contains(QLatin1String("\nName[ja]=")));
        QCOMPARE(validate(autostart.entryPath()), QString());

        // Off: the entry is gone; turning off again is no failure.
        QVERIFY(autostart.setEnabled(false));
        // Turning off deletes the file, and a second turn off with no file still returns true.
        QVERIFY(!QFile::exists(autostart.entryPath()));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(false));
    }

    void aHiddenEntryIsOffAndIsReplacedWhenSwitchedOn()
    {
        QTemporaryDir dir;
        Autostart autostart(dir.path(), shippedEntry, QStringLiteral("/usr/bin/layout-vantrel"));
        // An entry that is already there but carries `Hidden=true` counts as off.
        writeFile(autostart.entryPath(), "[Desktop Entry]\nType=Application\nName=Layout Vantrel\n"
                                         "Exec=/old/place/layout-vantrel\nHidden=true\n");
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        const QString entry = readAll(autostart.entryPath());
        QVERIFY(!entry.contains(QLatin1String("Hidden")));
        // The program path has no space, so `Exec` stays unquoted.
        QVERIFY(entry.contains(QLatin1String("\nExec=/usr/bin/layout-vantrel\n")));
        // Hidden=false is on; a Hidden key in another group does not count.
        writeFile(autostart.entryPath(), "[Desktop Entry]\nHidden=false\n[X]\nHidden=true\n");
        // `isEnabled` follows a file changed behind the object's back, with no call to
        // `setEnabled`.
        QVERIFY(autostart.isEnabled());
    }

    void aFailedWriteLeavesTheSwitchOff()
    {
        QTemporaryDir dir;
        // No desktop entry to start from.
        Autostart missing(dir.path(), dir.filePath(QStringLiteral("none.desktop")), QStringLiteral("/usr/bin/x"));
        QSignalSpy changed(&missing, &Autostart::enabledChanged);
        QVERIFY(!missing.setEnabled(true));
        QVERIFY(!missing.isEnabled());
        QCOMPARE(changed.count(), 1); // a flipped switch goes back
        // The folder cannot be made: a file stands where it should be.
        writeFile(dir.filePath(QStringLiteral("blocked")), "");
        // `mkpath` cannot make `blocked/autostart` while `blocked` is a plain file.
        Autostart blocked(dir.filePath(QStringLiteral("blocked/autostart")), shippedEntry, QStringLiteral("/usr/bin/x"));
        QVERIFY(!blocked.setEnabled(true));
        QVERIFY(!blocked.isEnabled());
    }

    void theDefaultFolderFollowsXdgConfigHome()
    {
        QTemporaryDir dir;
        // The variable is set before the call, which must give it with `/autostart` appended.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QCOMPARE(Autostart::defaultFolder(), dir.path() + QLatin1String("/autostart"));
    }
};

// The test needs no display: it runs on a core application without a GUI.
QTEST_GUILESS_MAIN(AutostartTest)
#include "AutostartTest.moc"
