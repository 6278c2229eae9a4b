#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace vantrel::app {

class AppModel;

// Watches the workspace file for changes by other writers (vantrelctl on its own, another
// session of the same user, an editor) and lets the model follow them, so that its list,
// shortcuts and automatic apply work on what the file holds and its next change keeps theirs.
//
// The folder is watched as well as the file: a writer replaces the file by renaming a new one
// over it, which ends the watch of the old one. Bursts of events are read once.
class StoreFollower final : public QObject {
    Q_OBJECT
public:
    explicit StoreFollower(AppModel& model, QObject* parent = nullptr);

private:
    void watch();

    AppModel& model_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

} // namespace vantrel::app
