#include "app/model/WorkspaceListModel.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace vantrel::app {

namespace {

const QList<QByteArray>& roleKeys()
{
    static const QList<QByteArray> keys{"name",        "shortcut",          "hasHotKey",           "windowCount",
                                        "launchMissingApps", "placeOpeningWindows", "autoApplyChoice"};
    return keys;
}

QString nameOf(const QVariantMap& row)
{
    return row.value(QStringLiteral("name")).toString();
}

} // namespace

WorkspaceListModel::WorkspaceListModel(EntryOf entryOf, QObject* parent)
    : QAbstractListModel(parent)
    , entryOf_(std::move(entryOf))
{
}

int WorkspaceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant WorkspaceListModel::data(const QModelIndex& index, int role) const
{
    const int key = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || key < 0
        || key >= roleKeys().size())
        return {};
    return rows_[static_cast<std::size_t>(index.row())].value(QString::fromLatin1(roleKeys()[key]));
}

QHash<int, QByteArray> WorkspaceListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < roleKeys().size(); ++i)
        names.insert(Qt::UserRole + i, roleKeys()[i]);
    return names;
}

void WorkspaceListModel::update(const std::vector<core::Workspace>& workspaces)
{
    std::vector<QVariantMap> now;
    now.reserve(workspaces.size());
    QSet<QString> nowNames;
    nowNames.reserve(static_cast<qsizetype>(workspaces.size()));
    for (const core::Workspace& workspace : workspaces) {
        now.push_back(entryOf_(workspace));
        nowNames.insert(nameOf(now.back()));
    }
    const int countBefore = rowCount();

    // Rows whose layout is gone, from the end so that the rows before keep their numbers; each
    // run of neighbours goes in one removal.
    for (int end = countBefore; end > 0;) {
        if (nowNames.contains(nameOf(rows_[static_cast<std::size_t>(end - 1)]))) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !nowNames.contains(nameOf(rows_[static_cast<std::size_t>(first - 1)])))
            --first;
        beginRemoveRows({}, first, end - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        endRemoveRows();
        end = first;
    }

    // The kept rows must stand in the new list's order, once each; a list put in another order
    // (a hand edit), or one that doubles a name, is simply shown again.
    QSet<QString> kept;
    kept.reserve(static_cast<qsizetype>(rows_.size()));
    for (const QVariantMap& row : rows_)
        kept.insert(nameOf(row));
    std::size_t next = 0;
    bool inOrder = true;
    for (const QVariantMap& entry : now) {
        if (!kept.contains(nameOf(entry)))
            continue;
        if (next >= rows_.size() || nameOf(rows_[next]) != nameOf(entry)) {
            inOrder = false;
            break;
        }
        ++next;
    }
    if (next != rows_.size())
        inOrder = false;
    if (!inOrder) {
        beginResetModel();
        rows_ = std::move(now);
        endResetModel();
        if (rowCount() != countBefore)
            emit countChanged();
        return;
    }

    // New layouts go in where they stand, each run of neighbours in one insertion; kept rows
    // that show something else say so.
    for (std::size_t i = 0; i < now.size();) {
        if (kept.contains(nameOf(now[i]))) {
            if (rows_[i] != now[i]) {
                rows_[i] = std::move(now[i]);
                const QModelIndex changed = index(static_cast<int>(i));
                emit dataChanged(changed, changed);
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < now.size() && !kept.contains(nameOf(now[end])))
            ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        const auto from = now.begin() + static_cast<std::ptrdiff_t>(i);
        const auto to = now.begin() + static_cast<std::ptrdiff_t>(end);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(from),
                     std::make_move_iterator(to));
        endInsertRows();
        i = end;
    }
    if (rowCount() != countBefore)
        emit countChanged();
}

} // namespace vantrel::app
