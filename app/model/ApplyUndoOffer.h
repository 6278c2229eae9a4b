#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace vantrel::app {

class AppModel;
class DesktopNotifying;

// The way back from the last apply that moved windows: "元に戻す" beside its outcome in the status
// line, and, after an automatic apply (display change or wake), a desktop notification with the
// same action. Both undo only the apply they were offered for: once another apply or an undo
// replaced the record, the panel's offer is gone and the notification is closed.
class ApplyUndoOffer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)

public:
    // `notifications` may be null: automatic applies then say nothing outside the panel.
    ApplyUndoOffer(AppModel& model, DesktopNotifying* notifications, QObject* parent = nullptr);
    ~ApplyUndoOffer() override;

    bool available() const { return available_; }

    // The controller's record changed (a new apply moved windows, an undo used it up).
    void recordChanged(bool present);
    // The status line shows the outcome of the apply that made the record: offer the undo there.
    void offer();
    // The status line shows something else now.
    void withdraw();
    // An automatic apply of `name` moved `moved` windows: say so with the notification.
    void notifyAutomatic(const QString& name, std::int64_t moved);

    // Puts the windows back; the status line tells how it went.
    Q_INVOKABLE void undo();

signals:
    void changed();

private:
    AppModel& model_;
    DesktopNotifying* notifications_;
    bool available_ = false;
    // Counts the records, so that an offer made for one never undoes a later one.
    std::uint64_t generation_ = 0;
    bool hasRecord_ = false;

    void setAvailable(bool available);
    void undoGeneration(std::uint64_t generation);
};

} // namespace vantrel::app
