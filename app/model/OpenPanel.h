#pragma once

#include "core/records/Workspace.h"

#include <QObject>
#include <QVariant>

#include <optional>
#include <vector>

namespace vantrel::app {

class AppModel;

// A per-layout panel of the menu (the preview, the rename field, the shortcut editor): open on one
// layout, or closed.
class OpenPanel : public QObject {
    Q_OBJECT
    // The layout's entry as in AppModel's `workspaces`, or undefined when the panel is closed.
    Q_PROPERTY(QVariant workspace READ entry NOTIFY changed)

public:
    const std::optional<core::Workspace>& workspace() const { return workspace_; }
    bool isOpenOn(const std::string& name) const { return workspace_ && workspace_->name == name; }
    void setWorkspace(std::optional<core::Workspace> workspace);
    // After the list changed elsewhere: the panel shows its layout as the list has it now, and
    // closes when the layout is gone.
    void follow(const std::vector<core::Workspace>& list);

    Q_INVOKABLE void close() { setWorkspace(std::nullopt); }

signals:
    void changed();

protected:
    explicit OpenPanel(AppModel& model, QObject* parent = nullptr);

    AppModel& model_;

private:
    QVariant entry() const;

    std::optional<core::Workspace> workspace_;
};

} // namespace vantrel::app
