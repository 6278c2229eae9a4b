#include "app/model/StoreFollower.h"

#include "app/model/AppModel.h"

#include <QFileInfo>

namespace vantrel::app {

StoreFollower::StoreFollower(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
    settle_.setSingleShot(true);
    // A writer's temporary file and its rename come as separate events a moment apart.
    settle_.setInterval(50);
    connect(&settle_, &QTimer::timeout, this, [this] {
        watch();
        this->model_.followStore();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    watch();
}

void StoreFollower::watch()
{
    const auto& file = model_.store().file();
    const QString folderPath = QString::fromStdString(file.parent_path().string());
    const QString filePath = QString::fromStdString(file.string());
    // Paths that do not exist (yet) are refused by the watcher; the folder's events bring the
    // file back into the watch once it exists.
    if (!watcher_.directories().contains(folderPath) && QFileInfo::exists(folderPath))
        watcher_.addPath(folderPath);
    if (!watcher_.files().contains(filePath) && QFileInfo::exists(filePath))
        watcher_.addPath(filePath);
}

} // namespace vantrel::app
