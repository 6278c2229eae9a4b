#include "app/model/StoreFollower.h"

#include "app/model/AppModel.h"

#include <QFileInfo>

namespace vantrel::app {

StoreFollower::StoreFollower(AppModel& model, QObject* parent)
    : QObject(parent)
    , model(model)
{
    settle.setSingleShot(true);
    // A writer's temporary file and its rename come as separate events a moment apart.
    settle.setInterval(50);
    connect(&settle, &QTimer::timeout, this, [this] {
        watch();
        this->model.followStore();
    });
    connect(&watcher, &QFileSystemWatcher::fileChanged, &settle, qOverload<>(&QTimer::start));
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle, qOverload<>(&QTimer::start));
    watch();
}

void StoreFollower::watch()
{
    const auto& file = model.store().file();
    const QString folderPath = QString::fromStdString(file.parent_path().string());
    const QString filePath = QString::fromStdString(file.string());
    // Paths that do not exist (yet) are refused by the watcher; the folder's events bring the
    // file back into the watch once it exists.
    if (!watcher.directories().contains(folderPath) && QFileInfo::exists(folderPath))
        watcher.addPath(folderPath);
    if (!watcher.files().contains(filePath) && QFileInfo::exists(filePath))
        watcher.addPath(filePath);
}

} // namespace vantrel::app
