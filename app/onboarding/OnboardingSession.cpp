/*
 * Binds one onboarding window to the shared onboarding flow and to the host's permission state.
 * The constructor chains its own handler onto the flow's onChange callback and puts the previous
 * one back on destruction. flowChanged compares the step with the last one seen to tell entering a
 * page from other changes: entering the tutorial resets it, and entering the permission page while
 * accessibility is missing asks for it. Page navigation goes to the flow, permission queries to
 * the host, and the tutorial's position lives in the session.
 */
#include "app/onboarding/OnboardingSession.h"

#include "app/common/WordSafeText.h"
#include "core/onboarding/PermissionGuide.h"

#include <QVariantMap>

namespace vantrel::app {

OnboardingSession::OnboardingSession(OnboardingHost& host, core::OnboardingFlow& flow, QObject* parent)
    : QObject(parent)
    , host_(&host)
    , flow_(flow)
    , previousOnChange_(flow.onChange)
    , lastStep_(flow.step())
{
    // Read before any change, so it reflects the flow as it stood when the window opened.
    firstRun_ = !flow.isCompleted();
    // The flow outlives the window; whoever observed it before keeps being told.
    flow_.onChange = [this] {
        if (previousOnChange_)
            previousOnChange_();
        flowChanged();
    };
    tutorial_.onChange = [this] { emit tutorialChanged(); };
    // A permission change can also change whether the current page may be left, so both are
    // announced.
    connect(host_, &OnboardingHost::permissionChanged, this, [this] {
        emit permissionChanged();
        emit canGoNextChanged();
    });
}

OnboardingSession::~OnboardingSession()
{
    flow_.onChange = previousOnChange_;
}

void OnboardingSession::flowChanged()
{
    const core::OnboardingStep step = flow_.step();
    // Comparing with the last step separates arriving at a page from other flow changes on the
    // same page.
    const bool entered = step != lastStep_;
    lastStep_ = step;
    // Reset before stepChanged, so the tutorial is at its first target when the views learn of the
    // new page.
    if (entered && step == core::OnboardingStep::tutorial)
        tutorial_.reset();
    emit stepChanged();
    emit canGoNextChanged();
    // Asked only on arrival and only when accessibility is missing, so staying on the page does
    // not ask again.
    if (entered && step == core::OnboardingStep::permissions && host_
        && host_->permission() == core::PermissionState::needsAccessibility)
        host_->requestPermission();
}

QVariantList OnboardingSession::permissionRows() const
{
    QVariantList rows;
    // The rows are built from the guide on each read, so the indices match the ones grant builds
    // again.
    for (const core::PermissionRow& row : core::PermissionGuide::rows(host_->permission(), host_->permissionSubject()))
        rows.append(QVariantMap{{QStringLiteral("granted"), row.granted},
                                {QStringLiteral("actionable"), row.isActionable()}});
    return rows;
}

QString OnboardingSession::permissionSubject() const
{
    // Without a host, the X11 window-manager subject is reported.
    switch (host_ ? host_->permissionSubject() : core::PermissionSubject::x11WindowManager) {
    case core::PermissionSubject::x11WindowManager: return QStringLiteral("windowManager");
    case core::PermissionSubject::kwinScripting: return QStringLiteral("kwinScripting");
    case core::PermissionSubject::gnomeExtension: return QStringLiteral("gnomeExtension");
    case core::PermissionSubject::unsupportedDesktop: return QStringLiteral("unsupportedDesktop");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

QString OnboardingSession::targetName(core::TutorialTarget target)
{
    switch (target) {
    case core::TutorialTarget::save: return QStringLiteral("save");
    case core::TutorialTarget::apply: return QStringLiteral("apply");
    case core::TutorialTarget::more: return QStringLiteral("more");
    case core::TutorialTarget::autoApply: return QStringLiteral("autoApply");
    case core::TutorialTarget::desktop: return QStringLiteral("desktop");
    }
    return {};
}

QString OnboardingSession::tutorialText() const
{
    QString text;
    switch (tutorial_.target()) {
    case core::TutorialTarget::save:
        text = tr("配置を整えたら、ここに名前を入れて保存します");
        break;
    case core::TutorialTarget::apply:
        text = tr("保存した配置の「適用」を押すと、ウィンドウが元の位置に戻ります");
        break;
    case core::TutorialTarget::more:
        text = tr("「…」からは、プレビュー、現在の配置での上書き、名前の変更、ショートカットの設定、削除ができます");
        break;
    case core::TutorialTarget::autoApply:
        text = tr("外部ディスプレイをつないだり外したりしたときに、自動で元に戻すスイッチです");
        break;
    case core::TutorialTarget::desktop:
        text = tr("標準では、今表示しているデスクトップのウィンドウだけが対象です。"
                  "「デスクトップをまたいで適用する」をオンにすると、他のデスクトップのウィンドウも集められます。");
        break;
    }
    // Every tutorial text goes through WordSafeText so the views break lines at words.
    return WordSafeText::wordSafe(text);
}

void OnboardingSession::next()
{
    // The flow decides from the permission whether it may advance; without a host nothing happens.
    if (host_)
        flow_.next(host_->permission());
}

void OnboardingSession::back()
{
    flow_.back();
}

void OnboardingSession::grant(int index)
{
    if (!host_)
        return;
    const auto rows = core::PermissionGuide::rows(host_->permission(), host_->permissionSubject());
    // Indices outside the current rows are ignored.
    if (index >= 0 && index < static_cast<int>(rows.size()))
        host_->grant(rows[static_cast<std::size_t>(index)]);
}

void OnboardingSession::tutorialNext()
{
    tutorial_.next();
}

void OnboardingSession::tutorialBack()
{
    // On the first target the tutorial cannot go back, so the flow returns to the previous page.
    if (!tutorial_.back())
        flow_.back();
}

void OnboardingSession::tutorialForward()
{
    // Return and the second button both land here; on the last target it completes onboarding
    // instead.
    if (tutorial_.isLast())
        finishTutorial();
    else
        tutorial_.next();
}

void OnboardingSession::finishTutorial()
{
    flow_.finish();
    emit closeRequested();
}

} // namespace vantrel::app
