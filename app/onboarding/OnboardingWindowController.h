#pragma once

#include "app/onboarding/OnboardingSession.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>

#include <functional>

class QQmlEngine;

namespace vantrel::core {
class OnboardingFlow;
}

namespace vantrel::app {

// Opens the onboarding window and keeps at most one. Closing the window in any way marks
// onboarding completed; the next show() builds a new window with a new tutorial.
class OnboardingWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 560;
    static constexpr int height = 740;

    // The window is built in `engine`, which must outlive this object.
    explicit OnboardingWindowController(std::function<QQmlEngine&()> engine, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    // Opens the window for `host` and `flow`, or brings the open one to the front (the caller has
    // already rewound the flow, which turns the open window back to its first page).
    void show(OnboardingHost& host, core::OnboardingFlow& flow);

    // Where the window goes in `area` (a screen's free area) with a frame of `frame`: its
    // client geometry, at most width × height, so that the frame fits in the area as well.
    static QRect fittedGeometry(const QRect& area, const QMargins& frame);
    // A title bar's height, assumed until the window manager has framed the window.
    static inline const QMargins frameEstimate{0, 32, 0, 0};

    QQuickWindow* window() const { return window_; }
    OnboardingSession* session() const { return session_; }

signals:
    void windowClosed();

protected:
    // The window's close event, whichever way it was closed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();
    void fitToScreen(const QMargins& frame);

    std::function<QQmlEngine&()> engine_;
    QPointer<QQuickWindow> window_;
    QPointer<OnboardingSession> session_;
    core::OnboardingFlow* flow_ = nullptr;
    QMargins fittedFrame_;
};

} // namespace vantrel::app
