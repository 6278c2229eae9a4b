/*
 * Tracks the window-moving permission and keeps polling while it is missing. setState starts the
 * loop when the state changes to needsAccessibility and no check is pending; each check reads the
 * backend without prompting and reschedules itself while the permission is still missing.
 * `cancelPoll_` doubles as the flag for a pending check. request asks the backend with its prompt
 * and passes the result to the controller. An unsupported desktop pins the state to
 * needsAccessibility with no polling, and on GNOME, granting goes through the extension enabler
 * instead of a settings page.
 */
#include "app/model/PermissionStatus.h"

#include "app/model/AppModel.h"
#include "app/model/LaunchServices.h"
#include "translation/Translation.h"
#include "platform/common/UnsupportedDesktop.h"

#include <QCoreApplication>
#include <QPointer>

#include <string>

namespace vantrel::app {

PermissionStatus::PermissionStatus(AppModel& model, core::MainQueue& queue, core::WindowBackend& backend,
                                   QObject* parent)
    : QObject(parent)
    , model_(model)
    , queue_(queue)
    , backend_(backend)
{
}

PermissionStatus::~PermissionStatus()
{
    if (cancelPoll_)
        cancelPoll_();
}

void PermissionStatus::setState(core::PermissionState state)
{
    if (state_ == state)
        return;
    state_ = state;
    // Polling starts only on a change to needsAccessibility, never on an unsupported desktop, and
    // never a second time while a check is already queued.
    if (needsAccessibility() && !cancelPoll_ && !unsupported_)
        schedulePoll();
    emit changed();
}

void PermissionStatus::setUnsupportedDesktop(platform::WindowSystem system)
{
    unsupported_ = system;
    subject_ = core::PermissionSubject::unsupportedDesktop;
    if (cancelPoll_) {
        cancelPoll_();
        cancelPoll_ = nullptr;
    }
    // Set directly rather than through setState so that no poll gets scheduled, which is also why
    // the controller is told here.
    state_ = core::PermissionState::needsAccessibility;
    model_.controller().setPermission(state_);
    emit changed();
}

void PermissionStatus::setSubject(core::PermissionSubject subject)
{
    if (subject_ == subject)
        return;
    subject_ = subject;
    emit changed();
}

QString PermissionStatus::unsupportedDesktopText() const
{
    if (!unsupported_)
        return {};
    return QString::fromStdString(platform::UnsupportedDesktop::statusText(*unsupported_, &translation::translateText));
}

QString PermissionStatus::extensionText() const
{
    if (subject_ != core::PermissionSubject::gnomeExtension)
        return {};
    // The enabling outcome changes the wording only while the permission is still missing; after
    // `enabled`, or without an outcome, the plain requirement text shows.
    if (enabled_ == EnableOutcome::needsLogin && needsAccessibility())
        return QCoreApplication::translate("PermissionStatus", "GNOME Shell の拡張機能を有効にしました。ログインし直すと使えるようになります");
    if (enabled_ == EnableOutcome::failed && needsAccessibility())
        return QCoreApplication::translate("PermissionStatus", "GNOME Shell の拡張機能を有効にできませんでした。「拡張機能」アプリで Layout Vantrel を有効にしてください");
    return QCoreApplication::translate("PermissionStatus", "GNOME Shell の拡張機能が必要です");
}

QString PermissionStatus::extensionAction() const
{
    if (subject_ != core::PermissionSubject::gnomeExtension)
        return {};
    return QCoreApplication::translate("PermissionStatus", "拡張機能を有効にする");
}

void PermissionStatus::enableExtension()
{
    // Runs the enabler, then checks again with a request so that the state and the controller
    // reflect what it did.
    enabled_ = enabler_();
    request();
    emit changed();
}

void PermissionStatus::schedulePoll()
{
    // The queue outlives the model that owns this object.
    QPointer<PermissionStatus> self(this);
    cancelPoll_ = queue_.postAfter(pollInterval, [self] {
        if (!self)
            return;
        // Cleared when the timer fires, so the `!cancelPoll_` tests in setState and below see that
        // no check is pending; the loop continues only while the permission is still missing.
        self->cancelPoll_ = nullptr;
        if (self->needsAccessibility())
            self->setState(self->backend_.permission(false));
        if (self->needsAccessibility() && !self->cancelPoll_)
            self->schedulePoll();
    });
}

void PermissionStatus::request()
{
    const core::PermissionState state = backend_.permission(true);
    setState(state);
    model_.controller().setPermission(state);
}

void PermissionStatus::grant(const core::PermissionRow& row)
{
    if (row.granted)
        return;
    // On GNOME with an enabler set, granting turns the extension on instead of requesting and
    // opening a settings page.
    if (row.subject == core::PermissionSubject::gnomeExtension && enabler_)
        return enableExtension();
    request();
    if (!row.settingsURL)
        return;
    QPointer<PermissionStatus> self(this);
    // The page opens `settingsOpenDelay` seconds after the request. No cancel handle is kept for
    // this timer, so the QPointer guards against the object having been destroyed.
    queue_.postAfter(settingsOpenDelay, [self, url = *row.settingsURL] {
        if (self)
            self->model_.launchServices().openUrl(url.c_str());
    });
}

void PermissionStatus::openSettings()
{
    if (!needsAccessibility())
        return;
    if (subject_ == core::PermissionSubject::gnomeExtension && enabler_)
        return enableExtension();
    // Nothing opens when the guide has no page for this state and subject.
    if (const auto url = core::PermissionGuide::settingsURL(state_, subject_))
        model_.launchServices().openUrl(url->c_str());
}

} // namespace vantrel::app
