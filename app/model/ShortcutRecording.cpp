/*
 * Keeps the hot-key suspension in step with the shortcut editor: suspended while it holds a
 * workspace; on closing, the grabs are refreshed and refused shortcuts reported.
 */
#include "app/model/ShortcutRecording.h"

#include "app/model/AppModel.h"
#include "app/model/ShortcutEditing.h"

namespace vantrel::app {

ShortcutRecording::ShortcutRecording(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
    connect(&model_.shortcutEditing(), &ShortcutEditing::changed, this, &ShortcutRecording::update);
    update();
}

void ShortcutRecording::update()
{
    const bool recording = model_.shortcutEditing().workspace().has_value();
    // Only a change of state acts, so repeated editor signals never refresh twice.
    if (recording == model_.hotKeys().isSuspended())
        return;
    model_.hotKeys().setSuspended(recording);
    if (!recording) {
        model_.controller().refreshHotKeys();
        model_.reportRefusedShortcuts();
    }
}

} // namespace vantrel::app
