#pragma once

#include <QObject>

namespace vantrel::app {

class AppModel;

// While the shortcut editor is open the application's own key grabs are released, so that every
// combination reaches the recorder — one that another layout holds is then reported as taken
// instead of applying that layout. Closing the editor in any way registers the shortcuts again.
class ShortcutRecording : public QObject {
    Q_OBJECT
public:
    explicit ShortcutRecording(AppModel& model, QObject* parent = nullptr);

private:
    void update();

    AppModel& model_;
};

} // namespace vantrel::app
