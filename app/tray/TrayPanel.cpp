#include "app/tray/TrayPanel.h"

#include "app/model/AppModel.h"
#include "app/tray/MenuBarIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <algorithm>

namespace vantrel::app {

namespace {
// A click on the icon within this time after the panel lost the focus only closes it.
constexpr qint64 reopenGuardMs = 300;
constexpr int gapToIcon = 2;
} // namespace

TrayPanel::TrayPanel(AppModel& model, std::function<void(QQmlEngine&)> prepareEngine, QObject* parent)
    : QObject(parent)
    , model(model)
    , prepareEngine(std::move(prepareEngine))
{
    tray.setToolTip(QStringLiteral("Layout Vantrel"));
    updateIcon();
    connect(&tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context
            || reason == QSystemTrayIcon::DoubleClick)
            togglePanel();
    });
    // A new colour scheme redraws the icon in the new text colour.
    qGuiApp->installEventFilter(this);
}

TrayPanel::~TrayPanel()
{
    // The window's items go before the engine that made them.
    view.reset();
}

bool TrayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        updateIcon();
    return QObject::eventFilter(watched, event);
}

void TrayPanel::updateIcon()
{
    tray.setIcon(MenuBarIcon::icon(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText)));
}

void TrayPanel::showIcon()
{
    tray.show();
}

bool TrayPanel::isPanelVisible() const
{
    return view && view->isVisible();
}

void TrayPanel::ensurePanel()
{
    if (view)
        return;
    engine = std::make_unique<QQmlEngine>();
    if (prepareEngine)
        prepareEngine(*engine);
    view = std::make_unique<QQuickView>(engine.get(), nullptr);
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view->setTitle(QStringLiteral("Layout Vantrel"));
    view->setColor(QGuiApplication::palette().color(QPalette::Window));
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(&model)}});
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/qml/panel/PanelRoot.qml")));

    // Only a transition is reported: a panel that was never active is not closed by this.
    connect(view.get(), &QWindow::activeChanged, this, [this] {
        if (!view->isActive() && view->isVisible()) {
            closedByFocusLoss.start();
            hidePanel();
        }
    });
    // The panel grows and shrinks with its content; it stays anchored to the icon.
    connect(view.get(), &QWindow::heightChanged, this, [this] {
        if (view->isVisible())
            place();
    });

}

void TrayPanel::place()
{
    const QRect icon = tray.geometry();
    const QPoint anchor = icon.isValid() ? icon.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A change of the free area (a resolution change, a dock added) places and limits it anew.
    if (screen != watchedScreen) {
        if (watchedScreen)
            disconnect(watchedScreen, nullptr, this, nullptr);
        watchedScreen = screen;
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (isPanelVisible())
                place();
        });
    }
    // Below an icon in the upper half of the screen, above one in the lower half.
    const QRect reference = icon.isValid() ? icon : QRect(anchor, QSize(1, 1));
    const bool below = reference.center().y() < area.center().y();

    // Never taller than the free area on the icon's side: a taller menu scrolls inside the panel,
    // so that neither the icon is covered (also by a tray that reserves no strip) nor "終了" pushed
    // off the screen.
    if (QQuickItem* root = view->rootObject()) {
        const int top = below ? std::max(area.top(), reference.bottom() + 1 + gapToIcon) : area.top();
        const int bottom = below ? area.bottom() + 1 : std::min(area.bottom() + 1, reference.top() - gapToIcon);
        const qreal limit = std::max(120, bottom - top);
        if (root->property("maxHeight").toReal() != limit)
            root->setProperty("maxHeight", limit);
    }
    const QSize size = view->size();

    int x = reference.left();
    int y = below ? reference.bottom() + 1 + gapToIcon : reference.top() - gapToIcon - size.height();
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    view->setPosition(x, y);
}

void TrayPanel::showPanel()
{
    ensurePanel();
    if (view->status() != QQuickView::Ready)
        return;
    place();
    view->show();
    view->raise();
    view->requestActivate();
    emit panelShown();
}

void TrayPanel::hidePanel()
{
    if (view && view->isVisible())
        view->hide();
}

void TrayPanel::togglePanel()
{
    if (isPanelVisible()) {
        hidePanel();
        return;
    }
    if (closedByFocusLoss.isValid() && closedByFocusLoss.elapsed() < reopenGuardMs)
        return;
    showPanel();
}

} // namespace vantrel::app
