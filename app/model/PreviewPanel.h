#pragma once

#include "app/model/OpenPanel.h"

#include <QString>
#include <QVariantList>

namespace vantrel::app {

// The preview of a layout under its row: its displays as boxes, its windows drawn in them.
class PreviewPanel : public OpenPanel {
    Q_OBJECT

public:
    explicit PreviewPanel(AppModel& model, QObject* parent = nullptr);

    // The row's preview button: opens the preview of the layout, or closes it when it shows that
    // layout already.
    void toggle(const core::Workspace& workspace);
    Q_INVOKABLE void toggle(const QString& name);

    // A display's box is a few hundred pixels wide: past this many windows more boxes show
    // nothing new, and each costs memory and time to draw. The first ones are drawn (those an
    // apply places first), the rest are counted.
    static constexpr int maxWindowsPerDisplay = 200;

    // Each: {uuid, boxWidth, boxHeight, isConnected, aspectRatio, name, isMain, windows: [{appName,
    // title, x, y, width, height}], hiddenWindows} with the window frames normalised to the
    // display; `hiddenWindows` counts the windows past `maxWindowsPerDisplay`, not drawn.
    Q_INVOKABLE QVariantList displays(const QString& name) const;
};

} // namespace vantrel::app
