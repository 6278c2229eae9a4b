#pragma once

#include "core/common/MainQueue.h"
#include "core/records/Workspace.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>

namespace vantrel::app {

class AppModel;

// The short-lived offer after a delete: deleting stays immediate, and for `offerSeconds` the
// status line offers "元に戻す", which puts the layout back with its shortcut at its place in the
// list. Only the latest delete can be undone.
class DeleteUndo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    // The name of the layout that can be brought back; empty when none.
    Q_PROPERTY(QString name READ name NOTIFY changed)

public:
    static constexpr double offerSeconds = 6.0;

    DeleteUndo(AppModel& model, core::MainQueue& queue, QObject* parent = nullptr);
    ~DeleteUndo() override;

    // Called just before `workspace` is deleted, while it is still in the model's list.
    void remember(const core::Workspace& workspace);

    bool available() const { return deleted_.has_value(); }
    QString name() const;

    // Brings the layout back; false when the offer has passed or its name is taken by now.
    Q_INVOKABLE bool undo();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    AppModel& model_;
    core::MainQueue& queue_;
    std::optional<core::Workspace> deleted_;
    std::size_t index_ = 0;
    core::MainQueue::Cancel cancelExpiry_;
};

} // namespace vantrel::app
