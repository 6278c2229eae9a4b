#include "app/platform/SettingsDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vantrel::app::SettingsDefaults;

// The switches live where the command line reads them: $XDG_CONFIG_HOME/Vantrel/Vantrel.conf.
class SettingsDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void readsAndWritesTheSharedFile()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(QDir(config.path()).mkpath("Vantrel"));
        const QString file = config.path() + "/Vantrel/Vantrel.conf";
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("[General]\nonboardingCompleted=true\n");
        }

        SettingsDefaults defaults;
        QCOMPARE(defaults.fileName(), file);
        QVERIFY(defaults.boolValue("onboardingCompleted"));
        QVERIFY(!defaults.boolValue("crossDesktopApply")); // missing reads as false

        defaults.setBoolValue("crossDesktopApply", true);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(in.readAll().contains("crossDesktopApply=true"));

        // A change made by another process is seen on the next read.
        SettingsDefaults other;
        other.setBoolValue("crossDesktopApply", false);
        QVERIFY(!defaults.boolValue("crossDesktopApply"));
    }
};

QTEST_GUILESS_MAIN(SettingsDefaultsTest)
#include "SettingsDefaultsTest.moc"
