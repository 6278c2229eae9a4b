#pragma once

#include "app/model/OpenPanel.h"
#include "core/shortcuts/KeyCombo.h"

#include <QString>

#include <optional>

namespace vantrel::app {

// The shortcut editor under a row. A combination another layout holds is reported in the status
// line and leaves the editor open for another one; assigning or clearing closes it.
class ShortcutEditing : public OpenPanel {
    Q_OBJECT
    // The layout that holds the combination refused last (the recorder names it); empty when the
    // last attempt was not refused for that.
    Q_PROPERTY(QString takenBy READ takenBy NOTIFY takenByChanged)

public:
    explicit ShortcutEditing(AppModel& model, QObject* parent = nullptr);

    void begin(const core::Workspace& workspace);
    Q_INVOKABLE void begin(const QString& name);

    // Null `combo` clears the shortcut. True when it was assigned (or cleared) and written.
    bool assign(std::optional<core::KeyCombo> combo, const core::Workspace& workspace);
    Q_INVOKABLE bool assign(const QString& name, int keyCode, int modifiers);

private:
    // `assign` once the store's lock is held.
    bool assignNow(std::optional<core::KeyCombo> combo, const core::Workspace& workspace);

public:
    Q_INVOKABLE bool clear(const QString& name);

    QString takenBy() const { return takenBy_; }

signals:
    void takenByChanged();

private:
    void setTakenBy(const QString& name);

    QString takenBy_;
};

} // namespace vantrel::app
