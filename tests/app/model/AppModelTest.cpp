/*
 * Tests the application model over a ModelFixture that supplies a backend with windows, key grabs,
 * display events, launch services, notifications, a time queue and a real workspace file. Covered
 * are the launch step and onboarding, permission polling, status lines for save and apply,
 * shortcuts, automatic apply on display changes with its undo, launching missing applications, and
 * following a store written by others. Each test seeds workspaces and windows before f.build(),
 * then moves time only through f.queue.advance or runPending, so timers fire when the test says. A
 * separate WorkspaceStore on the same file plays the other writer.
 */
#include "app/model/AppModel.h"

#include "app/model/ApplyUndoOffer.h"
#include "app/model/OverwriteQuestion.h"
#include "app/model/PermissionStatus.h"
#include "app/model/PreviewPanel.h"
#include "app/model/Renaming.h"
#include "app/model/ShortcutEditing.h"
#include "core/store/FileLock.h"
#include "core/store/WorkspaceStore.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/ModelSamples.h"

#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <QTest>

// Registered so PermissionState can be a QTest data column.
Q_DECLARE_METATYPE(vantrel::core::PermissionState)

using namespace vantrel;
using namespace app::testing;
using core::KeyCombo;
using core::PermissionState;
using core::Workspace;

class AppModelTest : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchOpensOnboardingWithoutPrompt();
    void laterLaunchPromptsOnceThenPollsQuietly();
    void unsupportedDesktopHasItsOwnWarningAndHelp();
    void movedAppStopsTheLaunchStep();
    void saveOutcomes_data();
    void saveOutcomes();
    void refusedShortcutReplacesSavedText();
    void storedShortcutThatTakesOverTypingIsNamedAndNotGrabbed();
    void applyWithEverythingInPlaceShowsZero();
    void applyShowsItsOutcomeWhenTheMovesHaveSettled();
    void shortcutOfDeletedLayoutDoesNothing();
    void deleteLeavesNoStaleStatusBehind();
    void shortcutAppliesItsLayout();
    void crossDesktopIsWrittenAndUsedByNextSave();
    void autoApplyOffIgnoresDisplayChange();
    void autoApplyOnAppliesMatchingLayout();
    void applyCanBeUndoneFromThePanelAndTheNotification();
    void chosenLayoutIsAppliedForItsDisplays();
    void applyLaunchingStartsMissingApplicationsAndReportsAsItGoes();
    void displayChangeLaunchesOnlyWhenTurnedOnForTheLayout();
    void menuDidCloseClosesPanelsOnly();
    void commandFromCommandLineRefreshesListAndStatus();
    void changeThatCannotBeWrittenIsNotListed();
    void brokenHandEditIsToldAndKeptAside();
    void listAndShortcutsFollowAnotherWriter();
};

void AppModelTest::firstLaunchOpensOnboardingWithoutPrompt()
{
    ModelFixture f;
    auto& model = f.build();
    QVERIFY(model.workspaces().empty());
    QVERIFY(model.status().isEmpty());
    // Building the model calls none of the launch services.
    QCOMPARE(f.launchServices.calls.size(), std::size_t(0)); // nothing before the launch step

    f.launch();
    // The launch step offers the move, starts the updater, then shows onboarding, in that order,
    // and a first launch shows no permission prompt.
    const std::vector<std::string> expected{"offerMove", "startUpdater", "showOnboarding"};
    QCOMPARE(f.launchServices.calls, expected);
    QCOMPARE(f.backend.promptsShown(), 0);
    QVERIFY(model.status().isEmpty());
}

void AppModelTest::laterLaunchPromptsOnceThenPollsQuietly()
{
    ModelFixture f;
    // Marks this as a later launch.
    f.defaults.setBoolValue("onboardingCompleted", true);
    f.backend.setPermission(PermissionState::needsAccessibility);
    auto& model = f.build();
    QSignalSpy permissionChanges(&model.permission(), &app::PermissionStatus::changed);

    f.launch();
    // One prompt at launch, and no onboarding.
    QCOMPARE(f.backend.promptsShown(), 1);
    QCOMPARE(f.launchServices.count("showOnboarding"), 0);
    QCOMPARE(model.permission().state(), PermissionState::needsAccessibility);
    QCOMPARE(model.controller().permission(), PermissionState::needsAccessibility);

    // Advancing queue time runs the quiet poll, which re-reads the permission without prompting.
    f.queue.advance(3.0);
    f.queue.advance(3.0);
    QCOMPARE(f.backend.promptsShown(), 1); // the poll never prompts
    QCOMPARE(model.permission().state(), PermissionState::needsAccessibility);

    f.backend.setPermission(PermissionState::ready);
    f.queue.advance(3.0);
    QCOMPARE(model.permission().state(), PermissionState::ready);
    // One change from the launch read, one from the poll that saw "ready".
    QCOMPARE(permissionChanges.count(), 2);
    // With the permission in force nothing is left to wake the application up.
    QCOMPARE(f.queue.pendingCount(), std::size_t(0));
}

// A Wayland desktop without support: its own warning and help page, and no polling, since nothing
// will change that while the application runs.
void AppModelTest::unsupportedDesktopHasItsOwnWarningAndHelp()
{
    ModelFixture f;
    f.defaults.setBoolValue("onboardingCompleted", true);
    auto& model = f.build();
    QVERIFY(model.permission().unsupportedDesktopText().isEmpty());
    // Counted before, so any newly scheduled poll would raise the count.
    const std::size_t pendingBefore = f.queue.pendingCount();
    model.permission().setUnsupportedDesktop(platform::WindowSystem::otherWayland);
    QCOMPARE(model.permission().state(), PermissionState::needsAccessibility);
    QCOMPARE(model.controller().permission(), PermissionState::needsAccessibility);
    QCOMPARE(model.permission().unsupportedDesktopText(),
             QStringLiteral("このデスクトップ（Wayland）にはまだ対応していません。対応しているのは X11 と KDE Plasma, GNOME, sway です"));
    model.permission().openSettings();
    // On this desktop, openSettings opens the help page instead.
    QCOMPARE(f.launchServices.count("openUrl vantrel-help:unsupported-desktop"), 1);
    QCOMPARE(f.queue.pendingCount(), pendingBefore); // no poll was scheduled
}

void AppModelTest::movedAppStopsTheLaunchStep()
{
    ModelFixture f;
    // offerMove reports a move, and the launch step stops right after it.
    f.launchServices.movedOnOffer = true;
    f.build();
    f.launch();
    const std::vector<std::string> expected{"offerMove"};
    QCOMPARE(f.launchServices.calls, expected);
}

void AppModelTest::saveOutcomes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PermissionState>("permission");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("clearsField");

    // Five windows saved; clearsField is requestSave's return value.
    QTest::newRow("saved") << "Desk" << PermissionState::ready << "Desk: 5ウィンドウを保存" << true;
    // Surrounding spaces, including U+3000, are trimmed from the name.
    QTest::newRow("trimmed name") << "  Desk \u3000" << PermissionState::ready << "Desk: 5ウィンドウを保存" << true;
    // A blank name keeps the old status.
    QTest::newRow("blank name keeps status") << " \u3000 " << PermissionState::ready << "before" << true;
    // Without the permission, the status explains why and the field is kept for another try.
    QTest::newRow("missing permission") << "Desk" << PermissionState::needsAccessibility
                                        << "EWMHに対応したウィンドウマネージャー（X11）が必要です" << false;
}

void AppModelTest::saveOutcomes()
{
    QFETCH(QString, name);
    QFETCH(PermissionState, permission);
    QFETCH(QString, status);
    QFETCH(bool, clearsField);

    ModelFixture f;
    f.seed({workspace("Before")});
    addFiveWindows(f.backend);
    auto& model = f.build();
    model.apply(QStringLiteral("Before")); // some status to keep
    QVERIFY(model.status().startsWith("Before: "));
    // Make the old status recognisable.
    if (status == "before")
        status = model.status();
    f.backend.setPermission(permission);
    // Set on the controller as well, so the model sees it without waiting for a poll.
    model.controller().setPermission(permission);

    QCOMPARE(model.requestSave(name), clearsField);
    QCOMPARE(model.status(), status);
    QCOMPARE(model.permission().state(), permission);
}

void AppModelTest::refusedShortcutReplacesSavedText()
{
    ModelFixture f;
    f.seed({workspace("Other", cmdShift1)});
    // The key grab for this combination is refused.
    f.keyGrabs.refuse(cmdShift1);
    addFiveWindows(f.backend);
    auto& model = f.build();
    // Start-up reports the refusal already.
    QCOMPARE(model.status(), QStringLiteral("ショートカット登録失敗: Other"));

    model.apply(QStringLiteral("Other"));
    QVERIFY(model.requestSave(QStringLiteral("Desk")));
    // The save's own message does not replace the refusal.
    QCOMPARE(model.status(), QStringLiteral("ショートカット登録失敗: Other"));
    QCOMPARE(model.workspaces().size(), std::size_t(2));
}

void AppModelTest::storedShortcutThatTakesOverTypingIsNamedAndNotGrabbed()
{
    ModelFixture f;
    // Neither a combination with no modifiers nor one with only shift is tried as a grab; only
    // Fine's is attempted.
    f.seed({workspace("Bare", KeyCombo{0, 0}), workspace("Shifted", KeyCombo{0, KeyCombo::shift}),
            workspace("Fine", cmdShift1)});
    auto& model = f.build();
    QCOMPARE(model.status(), QStringLiteral("ショートカット登録失敗: Bare, Shifted"));
    QCOMPARE(f.keyGrabs.attempts().size(), std::size_t(1));
    QCOMPARE(f.keyGrabs.live().size(), std::size_t(1));
    QCOMPARE(f.keyGrabs.live()[0].combo, cmdShift1);
}

void AppModelTest::applyWithEverythingInPlaceShowsZero()
{
    ModelFixture f;
    addFiveWindows(f.backend);
    auto& model = f.build();
    QVERIFY(model.requestSave(QStringLiteral("Desk")));
    QSignalSpy listChanges(&model, &app::AppModel::workspacesChanged);

    model.apply(QStringLiteral("Desk"));
    QCOMPARE(model.status(), QStringLiteral("Desk: 0ウィンドウを移動（5ウィンドウは配置済み）"));
    // Applying emits no workspacesChanged.
    QCOMPARE(listChanges.count(), 0); // applying does not re-read the list

    // With one window moved away: 1 moved, 4 already in place.
    f.backend.app(100)->window(0).frame = {500, 500, 300, 300};
    model.apply(QStringLiteral("Desk"));
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動（4ウィンドウは配置済み）"));
}

// The window manager carries out the moves while the event loop runs on; the status line tells the
// outcome once it is known.
void AppModelTest::applyShowsItsOutcomeWhenTheMovesHaveSettled()
{
    ModelFixture f;
    addFiveWindows(f.backend);
    auto& model = f.build();
    QVERIFY(model.requestSave(QStringLiteral("Desk")));
    const QString saved = model.status();
    // Moves stay pending until completeMoves, so the status keeps the save message meanwhile.
    f.backend.setDeferredMoves(true);
    f.backend.app(100)->window(0).frame = {500, 500, 300, 300};

    model.apply(QStringLiteral("Desk"));
    QCOMPARE(model.status(), saved);
    QCOMPARE(f.backend.movesInFlight(), std::size_t(1));

    QVERIFY(f.backend.completeMoves());
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動（4ウィンドウは配置済み）"));
}

void AppModelTest::shortcutOfDeletedLayoutDoesNothing()
{
    ModelFixture f;
    f.seed({workspace("Desk", cmdShift1)});
    addFiveWindows(f.backend);
    auto& model = f.build();
    // The press is only queued here.
    QVERIFY(f.keyGrabs.press(cmdShift1.keyCode, cmdShift1.modifiers));
    // The press is delivered on a later turn; the layout is deleted before that.
    model.deleteWorkspace(QStringLiteral("Desk"));
    // Delivered after the deletion, it applies nothing and sets no status.
    f.queue.runPending();
    QVERIFY(model.status().isEmpty());
    QCOMPARE(f.backend.setFramesCalls().size(), std::size_t(0));
    // The deletion also released the grab.
    QVERIFY(!f.keyGrabs.press(cmdShift1.keyCode, cmdShift1.modifiers)); // unregistered
}

// The saved note of a layout must not outlive the layout: not while the undo offer is up, not
// after it ends, not after an undo.
void AppModelTest::deleteLeavesNoStaleStatusBehind()
{
    ModelFixture f;
    addFiveWindows(f.backend);
    auto& model = f.build();
    QVERIFY(model.requestSave(QStringLiteral("Coding")));
    QCOMPARE(model.status(), QStringLiteral("Coding: 5ウィンドウを保存"));

    model.deleteWorkspace(QStringLiteral("Coding"));
    QVERIFY(model.status().isEmpty());
    // 7 s is past the undo offer, and still no status appears.
    f.queue.advance(7);
    QVERIFY(model.status().isEmpty());

    QVERIFY(model.requestSave(QStringLiteral("Coding")));
    model.deleteWorkspace(QStringLiteral("Coding"));
    bool undone = false;
    // Invoked by name through the deletion property, as QML would call it.
    QVERIFY(QMetaObject::invokeMethod(model.property("deletion").value<QObject*>(), "undo", Q_RETURN_ARG(bool, undone)));
    QVERIFY(undone);
    QCOMPARE(model.workspaces().size(), std::size_t(1));
    // Undo brings the layout back, but not its saved status.
    QVERIFY(model.status().isEmpty());
}

void AppModelTest::shortcutAppliesItsLayout()
{
    ModelFixture f;
    f.seed({workspace("Desk", cmdShift1)});
    addFiveWindows(f.backend);
    f.backend.app(100)->window(0).frame = {600, 600, 200, 200};
    auto& model = f.build();
    QVERIFY(f.keyGrabs.press(cmdShift1.keyCode, cmdShift1.modifiers));
    f.queue.runPending();
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動"));
    // The window is back at the frame stored for the layout.
    QCOMPARE(f.backend.app(100)->window(0).frame, (core::Rect{10, 20, 800, 600}));
}

void AppModelTest::crossDesktopIsWrittenAndUsedByNextSave()
{
    ModelFixture f;
    auto& editor = f.backend.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("here", {10, 20, 800, 600});
    // A window on desktop 2; with cross-desktop off, only the current desktop's window is saved.
    editor.addWindow("elsewhere", {100, 100, 400, 300}, {.desktop = 2});
    auto& model = f.build();
    QVERIFY(!model.crossDesktop());

    QVERIFY(model.requestSave(QStringLiteral("Current")));
    QCOMPARE(model.status(), QStringLiteral("Current: 1ウィンドウを保存"));

    model.setCrossDesktop(true);
    // Stored in the defaults under crossDesktopApply, without applying anything.
    QCOMPARE(f.defaults.values.at("crossDesktopApply"), true);
    QCOMPARE(f.backend.setFramesCalls().size(), std::size_t(0)); // the toggle applies nothing
    QVERIFY(model.requestSave(QStringLiteral("All")));
    QCOMPARE(model.status(), QStringLiteral("All: 2ウィンドウを保存"));

    model.setCrossDesktop(false);
    QCOMPARE(f.defaults.values.at("crossDesktopApply"), false);

    // A new model reads the switch back.
    f.defaults.setBoolValue("crossDesktopApply", true);
    ModelFixture g;
    g.defaults.setBoolValue("crossDesktopApply", true);
    // A model built over defaults holding the key starts with it on.
    QVERIFY(g.build().crossDesktop());
}

void AppModelTest::autoApplyOffIgnoresDisplayChange()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    addFiveWindows(f.backend);
    f.backend.app(100)->window(0).frame = {600, 600, 200, 200};
    auto& model = f.build();
    model.setAutoApply(false);

    // With automatic apply off, a display change is ignored even after the settle time.
    QVERIFY(f.displays.emit(core::DisplayEvent::reconfigured));
    f.queue.advance(2.0);
    QVERIFY(model.status().isEmpty());
    QCOMPARE(f.backend.setFramesCalls().size(), std::size_t(0));
}

void AppModelTest::autoApplyOnAppliesMatchingLayout()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    addFiveWindows(f.backend);
    f.backend.app(100)->window(0).frame = {600, 600, 200, 200};
    auto& model = f.build();

    QVERIFY(f.displays.emit(core::DisplayEvent::wake));
    // The apply runs between 1.4 and 1.6 s after the wake event.
    f.queue.advance(1.4);
    QVERIFY(model.status().isEmpty()); // still settling
    f.queue.advance(0.2);
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動"));
}

// An apply by hand offers its undo in the panel; an automatic one also says so with a notification
// whose action undoes that very apply and no later one. The setting silences the notification.
void AppModelTest::applyCanBeUndoneFromThePanelAndTheNotification()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    addFiveWindows(f.backend);
    auto& notes = f.backend.app(100)->window(0);
    const core::Rect away{600, 600, 200, 200};
    notes.frame = away;
    auto& model = f.build();

    model.apply(QStringLiteral("Desk"));
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動"));
    QVERIFY(model.applyUndo().available());
    // An apply by hand shows no notification.
    QVERIFY(f.notifications.shown.empty());
    model.setStatus(QStringLiteral("something else"));
    // Changing the status takes the panel's undo offer away.
    QVERIFY(!model.applyUndo().available()); // the offer goes with the outcome it stood beside
    model.applyUndo().undo();
    QCOMPARE(notes.frame, away);
    QCOMPARE(model.status(), QStringLiteral("Desk: 適用を元に戻しました（1ウィンドウ）"));

    // An automatic apply shows one notification naming the layout and the number moved.
    QVERIFY(f.displays.emit(core::DisplayEvent::reconfigured));
    f.queue.advance(2.0);
    QCOMPARE(f.notifications.shown.size(), std::size_t(1));
    const auto first = f.notifications.shown.front();
    QCOMPARE(first.summary, QStringLiteral("「Desk」を自動で適用しました"));
    QCOMPARE(first.body, QStringLiteral("ディスプレイの変化に合わせて、1ウィンドウを移動しました。"));
    QCOMPARE(first.actionLabel, QStringLiteral("元に戻す"));
    // Its action undoes that apply.
    first.onAction();
    QCOMPARE(notes.frame, away);

    // Stored as quietAutoApply; later automatic applies still run but show nothing.
    model.setNotifyAutoApply(false);
    QVERIFY(f.defaults.boolValue("quietAutoApply"));
    QVERIFY(f.displays.emit(core::DisplayEvent::wake));
    f.queue.advance(2.0);
    QCOMPARE(f.notifications.shown.size(), std::size_t(1));
    QCOMPARE(notes.frame, (core::Rect{10, 20, 800, 600}));
    first.onAction(); // a late click on the old notification: the newer apply stays
    QCOMPARE(notes.frame, (core::Rect{10, 20, 800, 600}));
}

// "この組み合わせで自動適用": the chosen layout wins over the latest for its displays, and the row
// knows whether its displays are shared at all.
void AppModelTest::chosenLayoutIsAppliedForItsDisplays()
{
    ModelFixture f;
    Workspace other = workspace("Other");
    // A different display signature, so Other shares no displays with the others.
    other.displaySignature = {"SIDE"};
    f.seed({workspace("Desk"), workspace("Later"), other});
    addFiveWindows(f.backend);
    auto& model = f.build();
    QVERIFY(model.sharesDisplays(QStringLiteral("Desk")));
    QVERIFY(!model.sharesDisplays(QStringLiteral("Other")));

    // The chosen layout wins over the others for its displays.
    model.setAutoApplyChoice(QStringLiteral("Desk"), true);
    QVERIFY(model.workspaces()[0].autoApplyChoice);
    f.backend.app(100)->window(0).frame = {600, 600, 200, 200};
    QVERIFY(f.displays.emit(core::DisplayEvent::reconfigured));
    f.queue.advance(2.0);
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動"));

    model.setAutoApplyChoice(QStringLiteral("Later"), true);
    // Only one choice holds: choosing Later clears Desk's.
    QVERIFY(!model.workspaces()[0].autoApplyChoice);
    QVERIFY(model.workspaces()[1].autoApplyChoice);
}

void AppModelTest::applyLaunchingStartsMissingApplicationsAndReportsAsItGoes()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    auto& model = f.build();

    model.apply(QStringLiteral("Desk"));
    QVERIFY(f.appLauncher.launched.empty()); // launching is off for the layout

    model.applyLaunching(QStringLiteral("Desk"));
    QCOMPARE(f.appLauncher.launched, std::vector<std::string>{"org.example.Editor"});
    // Progress shows launched applications and windows placed so far, 0 of 1.
    QCOMPARE(model.status(), QStringLiteral("Desk: 1個のアプリを起動中…（0/1ウィンドウを配置）"));

    f.backend.addApp(100, "org.example.Editor", "Editor").addWindow("notes.txt", {500, 500, 300, 200});
    // The window of the launched application appears; one second later it is placed and the final
    // status is written.
    f.queue.advance(1.0);
    QCOMPARE(model.status(), QStringLiteral("Desk: 0ウィンドウを移動、1個のアプリを起動、1ウィンドウを配置"));
    QCOMPARE(f.backend.app(100)->window(0).frame, (core::Rect{10, 20, 800, 600}));
}

void AppModelTest::displayChangeLaunchesOnlyWhenTurnedOnForTheLayout()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    auto& model = f.build();

    QVERIFY(f.displays.emit(core::DisplayEvent::reconfigured));
    f.queue.advance(2.0);
    QVERIFY(f.appLauncher.launched.empty());

    QSignalSpy listChanges(&model, &app::AppModel::workspacesChanged);
    model.setLaunchMissingApps(QStringLiteral("Desk"), true);
    // One list change; the flag is in the model, the QML list and the file.
    QCOMPARE(listChanges.count(), 1);
    QVERIFY(model.workspaces()[0].launchMissingApps);
    QCOMPARE(model.workspaceList()[0].toMap()["launchMissingApps"].toBool(), true);
    QVERIFY(core::WorkspaceStore(f.workspaceFile()).workspaces()[0].launchMissingApps);

    QVERIFY(f.displays.emit(core::DisplayEvent::reconfigured));
    f.queue.advance(2.0);
    QCOMPARE(f.appLauncher.launched, std::vector<std::string>{"org.example.Editor"});
}

void AppModelTest::menuDidCloseClosesPanelsOnly()
{
    ModelFixture f;
    f.seed({workspace("Desk"), workspace("Home")});
    addFiveWindows(f.backend);
    auto& model = f.build();
    model.apply(QStringLiteral("Desk"));
    const QString status = model.status();
    // A name differing from Home only in case is refused here, leaving an overwrite question open
    // for menuDidClose to close.
    QVERIFY(!model.requestSave(QStringLiteral("home")));
    model.preview().toggle(QStringLiteral("Desk"));
    model.renaming().begin(QStringLiteral("Home"));
    model.shortcutEditing().begin(QStringLiteral("Desk"));
    model.renaming().begin(QStringLiteral("Home"));
    model.setAutoApply(false);

    // Closes the panels only; the status, the list and automatic apply stay as they were.
    model.menuDidClose();
    QVERIFY(!model.overwriteQuestion().name());
    QVERIFY(!model.preview().workspace());
    QVERIFY(!model.renaming().workspace());
    QVERIFY(!model.shortcutEditing().workspace());
    QCOMPARE(model.status(), status);
    QCOMPARE(model.workspaces().size(), std::size_t(2));
    QVERIFY(!model.autoApply());
}

void AppModelTest::commandFromCommandLineRefreshesListAndStatus()
{
    ModelFixture f;
    f.seed({workspace("Desk"), workspace("Home")});
    auto& model = f.build();
    model.preview().toggle(QStringLiteral("Home"));
    QSignalSpy listChanges(&model, &app::AppModel::workspacesChanged);

    // As a command running inside the application would: through the model's own controller.
    model.controller().deleteWorkspace("Home");
    // The model re-reads the store; here the status becomes the second output line, not the first.
    model.commandFinished(true, {"first", "Home を削除しました"});
    QCOMPARE(listChanges.count(), 1);
    QCOMPARE(model.workspaces().size(), std::size_t(1));
    QVERIFY(!model.preview().workspace()); // its layout is gone
    QCOMPARE(model.status(), QStringLiteral("Home を削除しました"));

    // A later change by the panel keeps what the command did.
    model.deleteWorkspace(QStringLiteral("Desk"));
    // The panel's deletion rewrote the file without Home as well.
    core::WorkspaceStore reread(f.workspaceFile());
    QVERIFY(reread.workspaces().empty());
}

void AppModelTest::changeThatCannotBeWrittenIsNotListed()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    addFiveWindows(f.backend);
    auto& model = f.build();
    model.store().setLockPatience(std::chrono::milliseconds(0));
    // The lock is taken from outside and held, acquired with no wait.
    const auto held = core::FileLock::acquire(core::WorkspaceStore::lockFileFor(f.workspaceFile()),
                                              std::chrono::milliseconds(0));
    QVERIFY(held);

    // The changes wait for the lock without blocking; the name stays for another try.
    QVERIFY(!model.requestSave(QStringLiteral("New")));
    QCOMPARE(model.status(), QStringLiteral("ほかのプログラムが配置ファイルを使用中です。空くのを待っています…"));
    model.renaming().rename(QStringLiteral("Desk"), QStringLiteral("Work"));
    // Assigning a shortcut is refused while the lock is held.
    QVERIFY(!model.shortcutEditing().assign(QStringLiteral("Desk"), cmdShift1.keyCode, cmdShift1.modifiers));
    QCOMPARE(model.workspaces().size(), std::size_t(1));

    // The lock stays taken past the patience: every one of them is refused, and said so.
    f.queue.advance(std::chrono::duration<double>(core::WorkspaceStore::defaultLockPatience).count() + 0.1);
    QCOMPARE(model.status(), QStringLiteral("ほかのプログラムが配置ファイルを使用中のため、変更を保存できませんでした"));
    QCOMPARE(model.workspaces().size(), std::size_t(1));
    QCOMPARE(model.workspaces().front().name, std::string("Desk"));
    QVERIFY(!model.workspaces().front().hotKey);
    // No shortcut was assigned, so no grab is live.
    QVERIFY(f.keyGrabs.live().empty());
}

void AppModelTest::brokenHandEditIsToldAndKeptAside()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    addFiveWindows(f.backend);
    auto& model = f.build();
    const std::string file = f.workspaceFile().string();
    // Truncated JSON, as an editor in the middle of a write might leave it.
    const auto editByHand = [&] { std::ofstream(f.workspaceFile(), std::ios::binary) << "[{\"name\": \"Desk\""; };
    editByHand(); // broken

    model.followStore();
    QCOMPARE(model.status(), QStringLiteral("配置ファイル %1 を読み込めません。直るまでは前の一覧のままです")
                                 .arg(QString::fromStdString(file)));
    // The model keeps the last list it read successfully.
    QCOMPARE(model.workspaces().size(), std::size_t(1)); // the last good list

    // Written a moment ago: maybe an editor at work, so the save waits for it to be quiet.
    editByHand(); // a moment ago, however slowly the test runs
    QVERIFY(!model.requestSave(QStringLiteral("New")));
    editByHand();
    f.queue.advance(0.1);
    QCOMPARE(model.workspaces().size(), std::size_t(1));
    // A modification time far in the past makes the file count as quiet, so the waiting save goes
    // ahead on the next turn.
    const timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), longAgo, 0), 0);
    f.queue.advance(0.1);
    // The broken file is kept aside as .unreadable, and the new list holds Desk and New.
    QCOMPARE(model.workspaces().size(), std::size_t(2));
    QCOMPARE(model.status(), QStringLiteral("配置ファイルを読み込めなかったため、%1 として保管しました")
                                 .arg(QString::fromStdString(file + ".unreadable")));
    QVERIFY(std::filesystem::exists(file + ".unreadable"));
}

void AppModelTest::listAndShortcutsFollowAnotherWriter()
{
    ModelFixture f;
    f.seed({workspace("Desk"), workspace("Home")});
    addFiveWindows(f.backend);
    f.backend.app(100)->window(0).frame = {600, 600, 200, 200};
    auto& model = f.build();
    model.preview().toggle(QStringLiteral("Home"));
    QSignalSpy listChanges(&model, &app::AppModel::workspacesChanged);

    model.followStore();
    // An unchanged file emits nothing.
    QCOMPARE(listChanges.count(), 0); // nothing changed

    // vantrelctl on its own, another session: the file changes under the application.
    {
        // Scoped, so the other store is gone before the model reads the file.
        core::WorkspaceStore other(f.workspaceFile());
        other.deleteWorkspace("Home");
        other.setHotKey(cmdShift1, "Desk");
        other.save(workspace("Outside"));
    }
    model.followStore();
    QCOMPARE(listChanges.count(), 1);
    QCOMPARE(model.workspaces().size(), std::size_t(2));
    QCOMPARE(model.workspaces().back().name, std::string("Outside"));
    QVERIFY(!model.preview().workspace()); // its layout is gone
    // The shortcut set by the other writer is grabbed and applies Desk.
    QVERIFY(f.keyGrabs.press(cmdShift1.keyCode, cmdShift1.modifiers));
    f.queue.runPending();
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動"));

    // A change of the panel that writes nothing reads the file too; the list still follows.
    core::WorkspaceStore(f.workspaceFile()).save(workspace("Later"));
    // "later" is refused because Later is already in the file, though the list does not show it
    // yet.
    model.renaming().rename(QStringLiteral("Outside"), QStringLiteral("later")); // taken in the file, not yet in the list
    QCOMPARE(model.status(), QStringLiteral("その名前はすでに使われています"));
    model.followStore();
    QCOMPARE(model.workspaces().size(), std::size_t(3));

    // The application's next change keeps what the other writer did.
    model.deleteWorkspace(QStringLiteral("Desk"));
    core::WorkspaceStore reread(f.workspaceFile());
    // Deleting Desk rewrote the file from its current content, leaving Outside and Later.
    QCOMPARE(reread.workspaces().size(), std::size_t(2));
    QCOMPARE(reread.workspaces().front().name, std::string("Outside"));
}

QTEST_GUILESS_MAIN(AppModelTest)
#include "AppModelTest.moc"
