/*
 * An invisible, zero-sized item that follows the window it sits in. Each scene change retargets
 * its single visibility connection, announces the new window, and emits hidden when that window
 * becomes hidden or minimized.
 */
#include "app/views/OnWindowHidden.h"

#include <QQuickWindow>

namespace vantrel::app {

OnWindowHidden::OnWindowHidden(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    setImplicitSize(0, 0);
}

OnWindowHidden::~OnWindowHidden()
{
    disconnect(visibility_);
}

void OnWindowHidden::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watch(value.window);
}

void OnWindowHidden::watch(QQuickWindow* window)
{
    // Dropping the old connection first keeps only one window watched, so a moved item stops
    // reporting a window it has left.
    disconnect(visibility_);
    watched_ = window;
    if (!window)
        return;
    emit windowFound(window);
    visibility_ = connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility state) {
        if (state == QWindow::Hidden || state == QWindow::Minimized)
            emit hidden();
    });
}

} // namespace vantrel::app
