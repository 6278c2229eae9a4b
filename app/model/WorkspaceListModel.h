#pragma once

#include "core/records/Workspace.h"

#include <QAbstractListModel>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace vantrel::app {

// The panel's rows, one per saved layout, with the roles name, shortcut, hasHotKey, windowCount,
// launchMissingApps, placeOpeningWindows and autoApplyChoice. A new list is taken in by its
// difference: rows are inserted, removed or changed where the layouts were, so that the view keeps
// the rows it made for the others (with a
// thousand layouts, building every row again took seconds).
class WorkspaceListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // What a row shows of a layout, as AppModel::entryOf gives it.
    using EntryOf = std::function<QVariantMap(const core::Workspace&)>;

    explicit WorkspaceListModel(EntryOf entryOf, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes in the layouts as now listed. When the layouts both lists hold kept their order (every
    // change of the store keeps it), only removals, insertions and changed rows are signalled;
    // otherwise the model is reset.
    void update(const std::vector<core::Workspace>& workspaces);

signals:
    void countChanged();

private:
    EntryOf entryOf_;
    std::vector<QVariantMap> rows_;
};

} // namespace vantrel::app
