/*
 * Creates and shows at most one onboarding window at a time from QML, handing it its session as an
 * initial property; a repeated show only brings the existing window forward. The window gets a
 * fixed size fitted into the screen's free area, first with an estimated frame and again once the
 * real frame margins are known on exposure. Closing it by any means finishes the flow, schedules
 * the window's deletion together with its session, and announces windowClosed.
 */
#include "app/onboarding/OnboardingWindowController.h"

#include "app/onboarding/OnboardingQml.h"
#include "app/onboarding/OnboardingSession.h"
#include "core/onboarding/OnboardingFlow.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace vantrel::app {

OnboardingWindowController::OnboardingWindowController(std::function<QQmlEngine&()> engine, QObject* parent)
    : QObject(parent)
    , engine_(std::move(engine))
{
}

OnboardingWindowController::~OnboardingWindowController()
{
    // The window owns the session as its child, so deleting it removes both; data() is null once
    // the window is gone.
    delete window_.data();
}

void OnboardingWindowController::show(OnboardingHost& host, core::OnboardingFlow& flow)
{
    // Updated even when a window already exists, so the close handler finishes the flow most
    // recently passed.
    flow_ = &flow;
    if (window_) {
        window_->show();
        window_->raise();
        window_->requestActivate();
        return;
    }

    QQmlEngine& engine = engine_();
    registerOnboardingQml(engine);
    // Created without a parent so it exists before the window; it is reparented to the window once
    // made, or deleted if creation fails.
    auto* session = new OnboardingSession(host, flow);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/Onboarding/OnboardingWindow.qml")));
    QObject* object = component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(session)}});
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qWarning("Onboarding window: %s", qPrintable(component.errorString()));
        delete object;
        delete session;
        return;
    }
    session->setParent(window);
    window_ = window;
    session_ = session;

    window->setTitle(QStringLiteral("Layout Vantrel"));
    window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The screen the user works on: the one under the pointer.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        window->setScreen(screen);
    // frameEstimate stands until the real margins are seen in eventFilter.
    fitToScreen(frameEstimate);
    window->installEventFilter(this);
    connect(session, &OnboardingSession::closeRequested, window, &QWindow::close);
    window->show();
    window->raise();
    window->requestActivate();
}

QRect OnboardingWindowController::fittedGeometry(const QRect& area, const QMargins& frame)
{
    // The whole window, frame included, inside the free area; a short screen gets a shorter
    // window whose page scrolls. Centred as a whole.
    const int w = std::max(1, std::min(width, area.width() - frame.left() - frame.right()));
    const int h = std::max(1, std::min(height, area.height() - frame.top() - frame.bottom()));
    const int outerWidth = w + frame.left() + frame.right();
    const int outerHeight = h + frame.top() + frame.bottom();
    // Centring uses the outer size and then adds the left frame, so the client rectangle is
    // returned: with area left 0 and width 1200, 5 of frame on each side and w 800, the outer
    // width is 810 and x = 0 + 195 + 5 = 200.
    const int x = area.left() + std::max(0, (area.width() - outerWidth) / 2) + frame.left();
    const int y = area.top() + std::max(0, (area.height() - outerHeight) / 2) + frame.top();
    return {x, y, w, h};
}

void OnboardingWindowController::fitToScreen(const QMargins& frame)
{
    QScreen* screen = window_ ? window_->screen() : nullptr;
    if (!screen)
        return;
    const QRect geometry = fittedGeometry(screen->availableGeometry(), frame);
    fittedFrame_ = frame;
    // Fixed size: the window is not resizable.
    window_->setMinimumSize(geometry.size());
    window_->setMaximumSize(geometry.size());
    window_->setGeometry(geometry);
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Close is caught here, so both the title-bar button and closeRequested pass through
    // windowWillClose.
    if (watched == window_ && event->type() == QEvent::Close)
        windowWillClose();
    // The frame is known once the window manager has framed the window; fit again with it.
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
        const QMargins frame = window_->frameMargins();
        // A null frame means the window is not framed yet; an unchanged one would only refit to
        // the same geometry.
        if (!frame.isNull() && frame != fittedFrame_)
            fitToScreen(frame);
    }
    // Events are passed on and never consumed here.
    return QObject::eventFilter(watched, event);
}

void OnboardingWindowController::windowWillClose()
{
    if (flow_)
        flow_->finish();
    // Deleted later, as the close event is still being delivered to this window.
    if (window_)
        window_->deleteLater();
    // Cleared at once, so a show arriving before the deletion builds a new window.
    window_.clear();
    session_.clear();
    emit windowClosed();
}

} // namespace vantrel::app
