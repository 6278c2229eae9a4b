/*
 * Shows the onboarding window, one at a time. show() creates the QML OnboardingWindow with a new
 * OnboardingSession as its initial property, or only raises a window already open. The session
 * becomes the window's child, so both go together. An event filter on the window catches its
 * close, finishes the flow, schedules the window's deletion and emits windowClosed.
 */
#include "app/firstrun/OnboardingWindowController.h"

#include "app/firstrun/FirstRunQml.h"
#include "app/firstrun/OnboardingSession.h"
#include "core/onboarding/OnboardingFlow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace vantrel::app {

OnboardingWindowController::OnboardingWindowController(std::function<QQmlEngine&()> engine, QObject* parent)
    : QObject(parent)
    , engine_(std::move(engine))
{
}

OnboardingWindowController::~OnboardingWindowController()
{
    // Deleting a null pointer does nothing, so this also covers a window that is already gone.
    delete window_.data();
}

void OnboardingWindowController::show(OnboardingHost& host, core::OnboardingFlow& flow)
{
    // Set even when an open window is reused, so that closing finishes the flow given last.
    flow_ = &flow;
    if (window_) {
        window_->show();
        window_->raise();
        window_->requestActivate();
        return;
    }

    // The engine is asked for only when a window has to be built.
    QQmlEngine& engine = engine_();
    registerFirstRunQml(engine);
    auto* session = new OnboardingSession(host, flow);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/FirstRun/OnboardingWindow.qml")));
    // Passed as an initial property, so the QML sees the session before its completion handlers
    // run.
    QObject* object = component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(session)}});
    auto* window = qobject_cast<QQuickWindow*>(object);
    // The session has no parent yet, so both objects are deleted here by hand.
    if (!window) {
        qWarning("Onboarding window: %s", qPrintable(component.errorString()));
        delete object;
        delete session;
        return;
    }
    // From here the window owns the session, and the session is deleted with the window.
    session->setParent(window);
    window_ = window;
    session_ = session;

    window->setTitle(QStringLiteral("Layout Vantrel"));
    window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes keep the window from being resized.
    window->setMinimumSize(QSize(width, height));
    window->setMaximumSize(QSize(width, height));
    window->resize(width, height);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With an available area centred at (960, 540), the top left lands at (960 − width/2, 540
        // − height/2).
        window->setPosition(area.center() - QPoint(width / 2, height / 2));
    }
    window->installEventFilter(this);
    connect(session, &OnboardingSession::closeRequested, window, &QWindow::close);
    window->show();
    window->raise();
    window->requestActivate();
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close)
        windowWillClose();
    // The event is passed on unchanged, so the close goes ahead after the flow is finished.
    return QObject::eventFilter(watched, event);
}

void OnboardingWindowController::windowWillClose()
{
    if (flow_)
        flow_->finish();
    if (window_)
        window_->deleteLater();
    window_.clear();
    session_.clear();
    emit windowClosed();
}

} // namespace vantrel::app
