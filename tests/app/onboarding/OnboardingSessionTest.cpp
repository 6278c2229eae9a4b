// The onboarding window's wiring: page reactions, the tutorial's way out, the window controller,
// and the addresses the window opens.
#include "FakeOnboardingHost.h"

#include "app/install/AppBundle.h"
#include "app/install/DesktopLaunchServices.h"
#include "app/onboarding/OnboardingSession.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "core/onboarding/OnboardingFlow.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace vantrel::app;
using vantrel::app::testing::FakeOnboardingHost;
using vantrel::app::testing::MemoryDefaults;
using vantrel::app::testing::OnboardingParts;

class OnboardingSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Step 1 is the permission page. Entering it asks the host for the permission once, and next
    // is refused while the permission is missing. Only a fresh entry (back, then next) asks again,
    // and entering with the permission already ready asks nothing.
    void askingForThePermissionOncePerEntry()
    {
        OnboardingParts parts;
        auto& [defaults, flow, host] = parts;
        OnboardingSession session(host, flow);

        session.next();
        QCOMPARE(session.step(), 1);
        QCOMPARE(host.permissionRequests, 1);
        QVERIFY(!session.canGoNext());

        session.next(); // refused without the permission: no new entry, no new request
        QCOMPARE(session.step(), 1);
        QCOMPARE(host.permissionRequests, 1);

        session.back();
        session.next();
        QCOMPARE(host.permissionRequests, 2);

        session.back();
        host.setPermission(core::PermissionState::ready);
        session.next();
        QCOMPARE(session.step(), 1);
        QCOMPARE(host.permissionRequests, 2);
    }

    // grant(index) passes the row at that index to host.grant, and an index past the last row is
    // ignored. One permission change from the host is emitted once as canGoNextChanged and once as
    // permissionChanged, and the row then reads as granted.
    void aGrantArrivingWhileOnThePermissionPage()
    {
        OnboardingParts parts;
        auto& [defaults, flow, host] = parts;
        OnboardingSession session(host, flow);
        session.next();
        QSignalSpy canGoNext(&session, &OnboardingSession::canGoNextChanged);
        QSignalSpy rows(&session, &OnboardingSession::permissionChanged);

        QCOMPARE(session.permissionRows().first().toMap().value("granted").toBool(), false);
        session.grant(0);
        QCOMPARE(host.granted.size(), std::size_t(1));
        // The first row carries a settings address for the host to open.
        QVERIFY(host.granted.front().settingsURL.has_value());
        session.grant(1); // no such row
        QCOMPARE(host.granted.size(), std::size_t(1));

        host.setPermission(core::PermissionState::ready);
        QCOMPARE(canGoNext.count(), 1);
        QCOMPARE(rows.count(), 1);
        QVERIFY(session.canGoNext());
        QVERIFY(session.permissionReady());
        QCOMPARE(session.permissionRows().first().toMap().value("granted").toBool(), true);
    }

    // Leaving the tutorial step and entering it again resets the tutorial to its first target,
    // "save". Index 2 is "more", as the target list in everyTargetHasItsExplanation also shows.
    void theTutorialStartsOverOnEveryEntry()
    {
        OnboardingParts parts(core::PermissionState::ready);
        auto& [defaults, flow, host] = parts;
        OnboardingSession session(host, flow);
        session.next();
        session.next();
        QCOMPARE(session.step(), 2);
        session.tutorialNext();
        session.tutorialNext();
        QCOMPARE(session.tutorialIndex(), 2);
        QCOMPARE(session.tutorialTarget(), QStringLiteral("more"));

        session.back();
        QCOMPARE(session.step(), 1);
        session.next();
        QCOMPARE(session.tutorialIndex(), 0);
        QCOMPARE(session.tutorialTarget(), QStringLiteral("save"));
    }

    // tutorialBack steps back one target, except on the first target, where it returns to the
    // permission page. From index 0, four forwards reach the last of the five targets, and one
    // more completes the flow and emits closeRequested exactly once.
    void leavingTheTutorialBackwardsAndForwards()
    {
        OnboardingParts parts(core::PermissionState::ready);
        auto& [defaults, flow, host] = parts;
        OnboardingSession session(host, flow);
        session.next();
        session.next();
        QSignalSpy close(&session, &OnboardingSession::closeRequested);

        session.tutorialForward();
        session.tutorialBack(); // back one target only
        QCOMPARE(session.step(), 2);
        QCOMPARE(session.tutorialIndex(), 0);
        session.tutorialBack(); // from the first target: back to the permission page
        QCOMPARE(session.step(), 1);
        QCOMPARE(session.tutorialIndex(), 0);

        session.next();
        for (int i = 0; i < 4; ++i)
            session.tutorialForward();
        QVERIFY(session.tutorialIsLast());
        QVERIFY(!flow.isCompleted());
        QCOMPARE(close.count(), 0);
        session.tutorialForward(); // "はじめる"
        QVERIFY(flow.isCompleted());
        QCOMPARE(close.count(), 1);
        QVERIFY(session.property("firstRun").toBool()); // as it was when the window opened

        // The introduction shown again later is no first run: nothing is said about login.
        OnboardingSession again(host, flow);
        QVERIFY(!again.property("firstRun").toBool());
    }

    // Walks the five targets in order. Each has a non-empty text, and removeDuplicates returning 0
    // shows that no two texts are the same.
    void everyTargetHasItsExplanation()
    {
        OnboardingParts parts;
        auto& [defaults, flow, host] = parts;
        OnboardingSession session(host, flow);
        const QStringList names{"save", "apply", "more", "autoApply", "desktop"};
        QStringList texts;
        for (const QString& name : names) {
            QCOMPARE(session.tutorialTarget(), name);
            QVERIFY(!session.tutorialText().isEmpty());
            texts << session.tutorialText();
            session.tutorialNext();
        }
        QCOMPARE(texts.removeDuplicates(), 0);
        // Word joiners keep Japanese words together.
        QVERIFY(texts.first().contains(QChar(0x2060)));
    }

    // The session must not take over flow.onChange. The callback set before the session existed
    // still runs while the session lives (told becomes 1) and after it is destroyed (told becomes
    // 2).
    void anotherObserverOfTheFlowKeepsBeingTold()
    {
        MemoryDefaults defaults;
        core::OnboardingFlow flow(defaults);
        int told = 0;
        flow.onChange = [&told] { ++told; };
        FakeOnboardingHost host;
        {
            OnboardingSession session(host, flow);
            session.next();
            QCOMPARE(told, 1);
        }
        flow.back();
        QCOMPARE(told, 2);
    }

    // The controller keeps one window, fixed at 560x740 (minimum equals maximum) with no minimize
    // button. Closing it from the title bar completes the flow, emits windowClosed once and clears
    // controller.window(). The window object itself goes away later, which the QPointer and
    // QTRY_VERIFY wait for.
    void oneWindowWhoseClosingCompletesOnboarding()
    {
        MemoryDefaults defaults;
        core::OnboardingFlow flow(defaults);
        FakeOnboardingHost host;
        QQmlEngine engine;
        OnboardingWindowController controller([&engine]() -> QQmlEngine& { return engine; });

        controller.show(host, flow);
        QPointer<QQuickWindow> first = controller.window();
        QVERIFY(first);
        QCOMPARE(first->size(), QSize(560, 740));
        QCOMPARE(first->minimumSize(), first->maximumSize());
        QCOMPARE(first->title(), QStringLiteral("Layout Vantrel"));
        QVERIFY(!(first->flags() & Qt::WindowMinimizeButtonHint));

        // Opened again from the menu while on the tutorial: same window, back on the first page.
        host.setPermission(core::PermissionState::ready);
        // The session follows the flow it observes, so moving the flow directly moves the session
        // to step 2.
        flow.next(host.state);
        flow.next(host.state);
        QCOMPARE(controller.session()->step(), 2);
        flow.restart();
        // After restart, a second show reuses the same window and leaves the session on step 0.
        controller.show(host, flow);
        QCOMPARE(controller.window(), first.data());
        QCOMPARE(controller.session()->step(), 0);

        QVERIFY(!flow.isCompleted());
        QSignalSpy closed(&controller, &OnboardingWindowController::windowClosed);
        first->close(); // the title bar's close button
        QCOMPARE(closed.count(), 1);
        QVERIFY(flow.isCompleted());
        QVERIFY(!controller.window());
        QTRY_VERIFY(!first);

        controller.show(host, flow);
        QPointer<QQuickWindow> second = controller.window();
        QVERIFY(second);
        QCOMPARE(controller.session()->tutorialIndex(), 0);
        // Finishing the tutorial closes the window as well, without a separate close call.
        controller.session()->finishTutorial(); // "はじめる" closes the window as well
        QVERIFY(!controller.window());
        // Gone before the flow it observes is.
        QTRY_VERIFY(!second);
    }

    // The window with its frame inside the free area of the screen it opens on.
    void theWindowFitsTheFreeAreaFrameIncluded()
    {
        struct Case {
            const char* label;
            QRect area;
            QMargins frame;
            QRect expected;
        };
        // The 560x740 window is shrunk to fit the area minus the frame and then centred with its
        // frame. On the large screen the outer size is 562x766, so x = (1920-562)/2 + 1 = 680 and
        // y = (1080-766)/2 + 25 = 182. On the 744-high area the height becomes 744 - 26 = 718. On
        // the narrow area the width becomes 500 - 8 = 492 at x 4.
        const Case cases[] = {
            {"large screen", {0, 0, 1920, 1080}, {1, 25, 1, 1}, {680, 182, 560, 740}},
            {"1366x768 under a tray", {0, 24, 1366, 744}, {1, 25, 1, 1}, {403, 49, 560, 718}},
            {"1366x768 at scale 2", {0, 12, 683, 372}, {1, 25, 1, 1}, {61, 37, 560, 346}},
            {"second screen", {1920, 0, 1366, 768}, {0, 0, 0, 0}, {2323, 14, 560, 740}},
            {"narrower than the window", {0, 0, 500, 900}, {4, 20, 4, 4}, {4, 88, 492, 740}},
        };
        for (const Case& c : cases) {
            const QRect got = OnboardingWindowController::fittedGeometry(c.area, c.frame);
            QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1: %2,%3 %4x%5")
                                                        .arg(QLatin1String(c.label))
                                                        .arg(got.x())
                                                        .arg(got.y())
                                                        .arg(got.width())
                                                        .arg(got.height())));
            // Adding the frame back has to stay inside the area, which checks the fit
            // independently of the expected numbers.
            const QRect outer = got.marginsAdded(c.frame);
            QVERIFY2(c.area.contains(outer), c.label);
        }
    }

    // resolveAddress maps a "vantrel-help:" page name to a local file that exists in the bundle
    // found from the test executable. Path escapes, an empty name, an unknown page and names with
    // slashes give an invalid QUrl. Other addresses come back unchanged.
    void helpAddressesResolveToShippedPages()
    {
        const AppBundle bundle(QCoreApplication::applicationFilePath());
        const QUrl help = DesktopLaunchServices::resolveAddress(bundle, "vantrel-help:accessibility");
        QVERIFY(help.isLocalFile());
        QVERIFY(QFileInfo::exists(help.toLocalFile()));
        QVERIFY(help.toLocalFile().endsWith("help/accessibility.html"));

        for (const char* bad : {"vantrel-help:../../etc/passwd", "vantrel-help:", "vantrel-help:missing-page",
                                "vantrel-help:Accessibility/..", "vantrel-help:a/b"}) {
            QVERIFY2(!DesktopLaunchServices::resolveAddress(bundle, bad).isValid(), bad);
        }
        QCOMPARE(DesktopLaunchServices::resolveAddress(bundle, "https://example.org/x"), QUrl("https://example.org/x"));
    }

    void theBundleIsFoundFromTheExecutable()
    {
        struct Case {
            const char* executable;
            std::optional<QString> bundle;
        };
        // Only an executable at <dir>.app/bin/<name> gives a bundle, and the bundle is that .app
        // directory. System, /opt and build-tree locations give nullopt.
        const Case cases[] = {
            {"/home/u/Downloads/Layout Vantrel.app/bin/layout-vantrel", "/home/u/Downloads/Layout Vantrel.app"},
            {"/home/u/Applications/Layout Vantrel.app/bin/layout-vantrel", "/home/u/Applications/Layout Vantrel.app"},
            {"/usr/bin/layout-vantrel", std::nullopt},
            {"/opt/vantrel/bin/layout-vantrel", std::nullopt},
            {"/home/u/build/app/layout-vantrel", std::nullopt},
        };
        for (const Case& c : cases)
            QCOMPARE(AppBundle(c.executable).bundlePath(), c.bundle);
    }

    // readInfoFile keeps the JSON types: strings, booleans, whole numbers as int64 and fractional
    // numbers as double. A missing file gives an empty dictionary rather than an error.
    void theInformationFileIsReadWithItsTypes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Info.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"UpdateFeedURL\": \"https://example.org/feed.json\", \"UpdateEnableAutomaticChecks\": true,"
                   " \"Count\": 3, \"Ratio\": 0.5}");
        file.close();
        const core::InfoDictionary info = readInfoFile(path);
        QCOMPARE(std::get<std::string>(info.at("UpdateFeedURL")), std::string("https://example.org/feed.json"));
        QCOMPARE(std::get<bool>(info.at("UpdateEnableAutomaticChecks")), true);
        QCOMPARE(std::get<std::int64_t>(info.at("Count")), std::int64_t(3));
        QCOMPARE(std::get<double>(info.at("Ratio")), 0.5);
        QVERIFY(readInfoFile(dir.filePath("missing.json")).empty());
    }
};

QTEST_MAIN(OnboardingSessionTest)
#include "OnboardingSessionTest.moc"
