#include "app/model/PermissionStatus.h"

#include "app/model/AppModel.h"
#include "app/model/LaunchServices.h"
#include "translation/Translation.h"
#include "platform/common/UnsupportedDesktop.h"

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

void PermissionStatus::schedulePoll()
{
    // The queue outlives the model that owns this object.
    QPointer<PermissionStatus> self(this);
    cancelPoll_ = queue_.postAfter(pollInterval, [self] {
        if (!self)
            return;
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
    request();
    if (!row.settingsURL)
        return;
    QPointer<PermissionStatus> self(this);
    queue_.postAfter(settingsOpenDelay, [self, url = *row.settingsURL] {
        if (self)
            self->model_.launchServices().openUrl(url.c_str());
    });
}

void PermissionStatus::openSettings()
{
    if (!needsAccessibility())
        return;
    if (const auto url = core::PermissionGuide::settingsURL(state_, subject_))
        model_.launchServices().openUrl(url->c_str());
}

} // namespace vantrel::app
