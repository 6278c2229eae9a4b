/*
 * Builds the data the layout preview draws. For a layout, it makes one map per display from
 * LayoutPreview, each with its box size from PreviewGeometry and at most `maxWindowsPerDisplay`
 * window frames. toggle opens the preview on a layout, or closes it when the preview already shows
 * that layout, relying on OpenPanel for the open state.
 */
#include "app/model/PreviewPanel.h"

#include "app/model/AppModel.h"
#include "app/views/PreviewGeometry.h"
#include "core/engine/LayoutPreview.h"

#include <algorithm>
#include <span>

namespace vantrel::app {

PreviewPanel::PreviewPanel(AppModel& model, QObject* parent)
    : OpenPanel(model, parent)
{
}

void PreviewPanel::toggle(const core::Workspace& workspace)
{
    // Compares by name only, so a changed copy of the layout that is already shown still closes
    // the preview.
    if (isOpenOn(workspace.name))
        setWorkspace(std::nullopt);
    else
        setWorkspace(workspace);
}

void PreviewPanel::toggle(const QString& name)
{
    // An unknown name is ignored and the panel stays as it is.
    if (const core::Workspace* workspace = model_.listed(name))
        toggle(*workspace);
}

QVariantList PreviewPanel::displays(const QString& name) const
{
    QVariantList result;
    const core::Workspace* workspace = model_.listed(name);
    // Falls back to the panel's own copy when the name is no longer in the list but the panel is
    // still open on it.
    if (!workspace && isOpenOn(name.toStdString()))
        workspace = &*this->workspace();
    if (!workspace)
        return result;
    for (const core::PreviewDisplay& display :
         core::LayoutPreview::build(*workspace, model_.monitor().currentDisplays())) {
        QVariantList windows;
        // For example, 250 windows draw 200 and give `hiddenWindows` 50; 30 windows draw all 30
        // and give 0.
        const auto drawn = std::min<std::size_t>(display.windows.size(), maxWindowsPerDisplay);
        windows.reserve(static_cast<qsizetype>(drawn));
        // The first `drawn` windows are taken in the order LayoutPreview built them.
        for (const core::PreviewWindow& window : std::span(display.windows).first(drawn)) {
            windows.append(QVariantMap{
                {QStringLiteral("appName"), QString::fromStdString(window.appName)},
                {QStringLiteral("title"), QString::fromStdString(window.title)},
                {QStringLiteral("x"), window.normalizedFrame.x},
                {QStringLiteral("y"), window.normalizedFrame.y},
                {QStringLiteral("width"), window.normalizedFrame.width},
                {QStringLiteral("height"), window.normalizedFrame.height},
            });
        }
        const PreviewGeometry::BoxSize box = PreviewGeometry::boxSize(display.aspectRatio);
        result.append(QVariantMap{
            {QStringLiteral("uuid"), QString::fromStdString(display.uuid)},
            {QStringLiteral("boxWidth"), box.width},
            {QStringLiteral("boxHeight"), box.height},
            {QStringLiteral("isConnected"), display.isConnected},
            {QStringLiteral("aspectRatio"), display.aspectRatio},
            {QStringLiteral("name"), QString::fromStdString(display.name)},
            {QStringLiteral("isMain"), display.isMain},
            {QStringLiteral("windows"), windows},
            {QStringLiteral("hiddenWindows"), static_cast<int>(display.windows.size() - drawn)},
        });
    }
    return result;
}

} // namespace vantrel::app
