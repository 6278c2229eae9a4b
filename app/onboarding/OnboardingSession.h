#pragma once

#include "app/onboarding/OnboardingHost.h"
#include "core/onboarding/OnboardingFlow.h"
#include "core/onboarding/TutorialFlow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vantrel::app {

// The state of one open onboarding window for its views: the page of the shared onboarding flow,
// the permission rows, and the window's own tutorial. It also carries the window's reactions:
// entering the tutorial page starts the tutorial over, entering the permission page without the
// permission asks for it.
class OnboardingSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created with its onboarding window")
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool isFirst READ isFirst NOTIFY stepChanged)
    Q_PROPERTY(bool permissionReady READ permissionReady NOTIFY permissionChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY canGoNextChanged)
    Q_PROPERTY(QVariantList permissionRows READ permissionRows NOTIFY permissionChanged)
    // What the permission stands on: "windowManager" (X11), "kwinScripting" (KDE Plasma's Wayland
    // session) or "unsupportedDesktop", with that desktop's text.
    Q_PROPERTY(QString permissionSubject READ permissionSubject NOTIFY permissionChanged)
    Q_PROPERTY(QString unsupportedDesktopText READ unsupportedDesktopText NOTIFY permissionChanged)
    Q_PROPERTY(int tutorialIndex READ tutorialIndex NOTIFY tutorialChanged)
    Q_PROPERTY(int tutorialCount READ tutorialCount CONSTANT)
    Q_PROPERTY(bool tutorialIsLast READ tutorialIsLast NOTIFY tutorialChanged)
    Q_PROPERTY(QString tutorialTarget READ tutorialTarget NOTIFY tutorialChanged)
    Q_PROPERTY(QString tutorialText READ tutorialText NOTIFY tutorialChanged)
    // Onboarding was not completed when the window opened: completing it now also turns on the
    // start at login, which the introduction says.
    Q_PROPERTY(bool firstRun MEMBER firstRun_ CONSTANT)

public:
    OnboardingSession(OnboardingHost& host, core::OnboardingFlow& flow, QObject* parent = nullptr);
    ~OnboardingSession() override;

    int step() const { return core::rawValue(flow_.step()); }
    static int stepCount() { return static_cast<int>(core::allOnboardingSteps().size()); }
    bool isFirst() const { return flow_.isFirst(); }
    bool permissionReady() const { return host_->permission() == core::PermissionState::ready; }
    bool canGoNext() const { return core::OnboardingFlow::canAdvance(flow_.step(), host_->permission()); }
    // One entry per row of the permission guide: {granted, actionable}.
    QVariantList permissionRows() const;
    QString permissionSubject() const;
    QString unsupportedDesktopText() const { return host_ ? host_->unsupportedDesktopText() : QString(); }

    int tutorialIndex() const { return static_cast<int>(tutorial_.index()); }
    static int tutorialCount() { return static_cast<int>(core::TutorialFlow::count()); }
    bool tutorialIsLast() const { return tutorial_.isLast(); }
    // The name of the target: "save", "apply", "more", "autoApply" or "desktop".
    QString tutorialTarget() const { return targetName(tutorial_.target()); }
    // The explanation of the current target, with word-safe breaks.
    QString tutorialText() const;

    static QString targetName(core::TutorialTarget target);

    // "次へ" and "戻る" of the page row.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // The action of permission row `index`.
    Q_INVOKABLE void grant(int index);
    // The tutorial bubble's buttons: "次へ", "戻る" (on the first target it leaves the tutorial
    // backwards, to the permission page) and "はじめる" (completes onboarding and closes).
    Q_INVOKABLE void tutorialNext();
    Q_INVOKABLE void tutorialBack();
    Q_INVOKABLE void finishTutorial();
    // The bubble's second button and Return: "次へ", or "はじめる" on the last target.
    Q_INVOKABLE void tutorialForward();

    core::TutorialFlow& tutorial() { return tutorial_; }

signals:
    void stepChanged();
    void permissionChanged();
    void canGoNextChanged();
    void tutorialChanged();
    // The window should close (after "はじめる").
    void closeRequested();

private:
    void flowChanged();

    QPointer<OnboardingHost> host_;
    core::OnboardingFlow& flow_;
    bool firstRun_ = false;
    core::TutorialFlow tutorial_;
    std::function<void()> previousOnChange_;
    core::OnboardingStep lastStep_;
};

} // namespace vantrel::app
