/*
 * Keeps one ModelFixture for each model built for QML and lets QML steer the most recent one. Each
 * fixture wraps an application model over fake backend, displays, queue, key grabs and autostart.
 * createModel seeds the stored layouts and the running apps, builds and launches the model, then
 * appends the fixture to fixtures_. Every other method works through latest(), which dereferences
 * the last element, so createModel must have run at least once before any of them. Earlier
 * fixtures stay alive until this object goes, so models returned before remain usable, and time
 * passes only when a fixture's queue is advanced or drained.
 */
#include "tests/app/support/QmlFixtures.h"

#include "app/model/PermissionStatus.h"
#include "core/shortcuts/KeyCombo.h"

#include <QFile>
#include <QQmlEngine>

namespace vantrel::app::testing {

QmlFixtures::~QmlFixtures() = default;

QObject* QmlFixtures::createModel(const QStringList& names, int shortcuts)
{
    auto fixture = std::make_unique<ModelFixture>();
    std::vector<core::Workspace> workspaces;
    // index counts the layouts so that only the first `shortcuts` get a hot key. With shortcuts 2
    // and three names, the first gets key code 18, the second 19 and the third none.
    int index = 0;
    for (const QString& name : names) {
        core::Workspace w;
        w.name = name.toStdString();
        w.displaySignature = {"MAIN"};
        // Every layout records the same three windows on MAIN, with the bundle ids, titles and
        // frames of the apps added to the backend below.
        w.windows = {
            {"org.example.Editor", "Editor", "notes.txt", "MAIN", {40, 40, 1100, 900}},
            {"org.example.Editor", "Editor", "todo.txt", "MAIN", {1200, 60, 680, 500}},
            {"org.example.Term", "Terminal", "~", "MAIN", {1200, 600, 680, 420}},
        };
        if (index < shortcuts)
            w.hotKey = core::KeyCombo{static_cast<std::uint32_t>(18 + index),
                                      core::KeyCombo::cmd | core::KeyCombo::shift};
        workspaces.push_back(std::move(w));
        ++index;
    }
    fixture->seed(workspaces);
    // The editor is registered under 100 with two windows and the terminal under 200 with one.
    // moveEditorWindow and editorWindowPosition later find the editor through app(100) and its
    // window 0, notes.txt.
    auto& editor = fixture->backend.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("notes.txt", {40, 40, 1100, 900});
    editor.addWindow("todo.txt", {1200, 60, 680, 500});
    fixture->backend.addApp(200, "org.example.Term", "Terminal").addWindow("~", {1200, 600, 680, 420});
    fixture->defaults.setBoolValue("onboardingCompleted", true);
    AppModel& model = fixture->build();
    // Returned to QML without a parent: without this the engine's collector would delete it.
    QQmlEngine::setObjectOwnership(&model, QQmlEngine::CppOwnership);
    // The AppModel reference stays valid after the fixture is moved into fixtures_, because only
    // the unique_ptr moves and the fixture itself stays where it is on the heap.
    fixture->launch();
    fixtures_.push_back(std::move(fixture));
    return &model;
}

void QmlFixtures::useTwoDisplays()
{
    // Only the fake display list is replaced and no event is emitted, unlike plugSecondDisplay.
    // SIDE starts at x 1920, just right of MAIN's 1920-wide frame, and is 1080 wide by 1920 high.
    latest().displays.displays = {
        {"MAIN", {0, 0, 1920, 1080}, true, "DELL U2720Q"},
        {"SIDE", {1920, 0, 1080, 1920}, false, ""},
    };
}

void QmlFixtures::plugSecondDisplay()
{
    useTwoDisplays();
    latest().displays.emit(core::DisplayEvent::reconfigured);
    // runPending runs what the event queued at once. Advancing by AppModel::displayDebounce then
    // makes work delayed by that debounce due.
    latest().queue.runPending();
    latest().queue.advance(AppModel::displayDebounce);
}

void QmlFixtures::setPermissionMissing(bool missing)
{
    latest().backend.setPermission(missing ? core::PermissionState::needsAccessibility
                                           : core::PermissionState::ready);
    // When missing, the model's permission request is made straight away. When restored, the queue
    // is advanced by PermissionStatus::pollInterval so that work timed on that interval becomes
    // due.
    if (missing)
        latest().model->permission().request();
    else
        latest().queue.advance(PermissionStatus::pollInterval);
}

void QmlFixtures::moveEditorWindow(double x, double y)
{
    // The fake frame changes directly, with no event, as for a window moved outside the
    // application. app(100) is the editor from createModel and window 0 is notes.txt.
    auto& window = latest().backend.app(100)->window(0);
    window.frame.x = x;
    window.frame.y = y;
}

QVariantList QmlFixtures::editorWindowPosition()
{
    const auto& frame = latest().backend.app(100)->window(0).frame;
    return {frame.x, frame.y};
}

void QmlFixtures::advance(double seconds)
{
    latest().queue.advance(seconds);
}

bool QmlFixtures::pressHotKey(int keyCode, int modifiers)
{
    const bool pressed = latest().keyGrabs.press(static_cast<std::uint32_t>(keyCode), static_cast<std::uint32_t>(modifiers));
    // Draining the queue after the press lets work queued by the hot-key handler run before
    // returning. The result is still only what press reported.
    latest().queue.runPending();
    return pressed;
}

QString QmlFixtures::autostartEntry()
{
    QFile file(latest().autostart.entryPath());
    // An empty string stands both for a missing entry and for a file that cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace vantrel::app::testing
