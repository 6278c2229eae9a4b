// Renders every onboarding page and tutorial step of the real onboarding window into PNG files:
//     onboarding_screenshots <folder>
// or, on a small screen, only the first page and the tutorial steps, named with `suffix`:
//     onboarding_screenshots <folder> <suffix>
#include "FakeOnboardingHost.h"

#include "translation/Translation.h"
#include "app/onboarding/OnboardingSession.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/updates/UpdaterBridge.h"
#include "app/updates/UpdatesQml.h"
#include "core/onboarding/OnboardingFlow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

using namespace vantrel;
using namespace vantrel::app;

namespace {

// Lets animations and layout settle (the tutorial's glide lasts 0.3 s).
void settle(int milliseconds = 600)
{
    // Each `processEvents` call waits at most 20 ms, so the loop checks the clock often; the 600
    // ms default is twice the glide.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Settles first so the grabbed frame is final; prints each written path to stdout and returns
// false, with a message on stderr, when the grab is null or the write fails.
bool save(QQuickWindow* window, const QString& folder, const QString& name)
{
    settle();
    const QImage image = window->grabWindow();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The software renderer has to be chosen before any window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP")));
    // In the user's language, as the application shows them.
    translation::installTranslation(application);
    // The arguments are checked only after translation is installed; a wrong count exits with 2.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<suffix>]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString suffix = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // `mkpath` creates missing parents and succeeds when the folder already exists.
    QDir().mkpath(folder);

    testing::MemoryDefaults defaults;
    core::OnboardingFlow flow(defaults);
    testing::FakeOnboardingHost host;
    QQmlEngine engine;
    // The controller reaches the engine through this reference; `engine` is declared before
    // `controller`, so it is destroyed after it.
    OnboardingWindowController controller([&engine]() -> QQmlEngine& { return engine; });
    controller.show(host, flow);
    QQuickWindow* window = controller.window();
    if (!window)
        return 1;

    if (!suffix.isEmpty()) {
        bool ok = save(window, folder, QStringLiteral("onboarding-1-welcome") + suffix);
        // As in the full run, the first `next` reaches the permission page, and with the
        // permission ready the second goes on to the tutorial.
        host.setPermission(core::PermissionState::ready);
        flow.next(host.state);
        flow.next(host.state);
        // Every tutorial step: the bubbles must stay inside a small window.
        OnboardingSession* session = controller.session();
        // Each step is named from its number and the current target, then the session moves on;
        // `save` comes before `&& ok` so that a failed shot never skips the ones after it.
        for (int step = 1; step <= session->tutorialCount(); ++step) {
            ok = save(window, folder,
                      QStringLiteral("onboarding-3-tutorial-%1-%2").arg(step).arg(session->tutorialTarget()) + suffix)
                && ok;
            session->tutorialNext();
        }
        return ok ? 0 : 1;
    }

    bool ok = save(window, folder, QStringLiteral("onboarding-1-welcome"));
    flow.next(host.state);
    // The same page is saved twice, and only the host's permission changes between the two shots,
    // with no `next`.
    ok = save(window, folder, QStringLiteral("onboarding-2-permissions-missing")) && ok;
    host.setPermission(core::PermissionState::ready);
    ok = save(window, folder, QStringLiteral("onboarding-2-permissions-ready")) && ok;
    flow.next(host.state);
    // The session is taken only once the flow has reached the tutorial.
    OnboardingSession* session = controller.session();
    for (int step = 1; step <= session->tutorialCount(); ++step) {
        ok = save(window, folder, QStringLiteral("onboarding-3-tutorial-%1-%2").arg(step).arg(session->tutorialTarget()))
            && ok;
        session->tutorialNext();
    }

    // The update window after a manual check in a build without an update feed.
    QTemporaryDir settings;
    // A non-empty `problem` makes this updater stand for a build without a usable feed; its
    // settings file lives in the temporary folder, not the user's.
    UpdaterBridge::Configuration configuration;
    configuration.problem = QStringLiteral("UpdateFeedURL must be an https URL");
    configuration.currentVersion = QStringLiteral("0.1.0");
    UpdaterBridge updater(configuration, settings.filePath(QStringLiteral("updater.ini")));
    // The update types have to be registered before the component is created, or the QML cannot
    // resolve them.
    registerUpdatesQml(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/Updates/UpdateWindow.qml")));
    // `updateWindow` is declared after `updater`, so the window is destroyed before the updater it
    // holds.
    std::unique_ptr<QObject> updateWindow(
        component.createWithInitialProperties({{QStringLiteral("updater"), QVariant::fromValue(&updater)}}));
    // The cast is null both when creation failed and when the root is not a window; either way the
    // component's error text is printed.
    if (auto* window = qobject_cast<QQuickWindow*>(updateWindow.get())) {
        window->show();
        // The check runs after `show`, so the saved frame shows the window's answer to a manual
        // check.
        updater.checkForUpdates();
        ok = save(window, folder, QStringLiteral("update-window-not-configured")) && ok;
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        ok = false;
    }
    return ok ? 0 : 1;
}
