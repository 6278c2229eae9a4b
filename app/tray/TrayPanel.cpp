#include "app/tray/TrayPanel.h"

#include "app/model/AppModel.h"
#include "app/platform/MemoryRelief.h"
#include "app/tray/MenuBarIcon.h"
#include "app/tray/StatusNotifierItem.h"
#include "app/tray/TrayColors.h"
#include "core/engine/QuickApplyList.h"
#include "core/records/DisplaySignature.h"

#include <QApplication>
#include <QCursor>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>
#include <QStyleHints>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <algorithm>

namespace vantrel::app {

namespace {
// Why the panel opened or closed, or stayed as it was: silent unless asked for
// (QT_LOGGING_RULES=vantrel.tray.panel.debug=true), as the end-to-end tests do.
Q_LOGGING_CATEGORY(lcPanel, "vantrel.tray.panel", QtInfoMsg)

// A click on the icon within this time after the panel lost the focus only closes it.
constexpr qint64 reopenGuardMs = 300;
// How long after the menu's entry opened the panel a lost focus is taken back.
constexpr qint64 menuFocusReturnMs = 1000;
constexpr int gapToIcon = 2;
// How often and how long the icon's colours are read again while the tray has not embedded it.
constexpr int iconColourRetryMs = 250;
constexpr int iconColourAttempts = 20;

// Where a click on an icon of this screen's tray would be when no click has told it: the middle
// of the edge the panels take (the side where the available area is smaller than the screen),
// at its right end where trays sit; the top right corner when no panel reserves an edge.
QPoint likelyTrayPoint(const QScreen& screen)
{
    const QRect full = screen.geometry();
    const QRect area = screen.availableGeometry();
    if (area.bottom() < full.bottom() && area.top() == full.top())
        return {full.right() - 1, (area.bottom() + 1 + full.bottom()) / 2};
    if (area.left() > full.left() && area.top() == full.top() && area.bottom() == full.bottom())
        return {(full.left() + area.left()) / 2, full.bottom() - 1};
    if (area.right() < full.right() && area.top() == full.top() && area.bottom() == full.bottom())
        return {(area.right() + 1 + full.right()) / 2, full.bottom() - 1};
    return {full.right() - 1, (full.top() + area.top()) / 2};
}

// A position a StatusNotifierItem host sent, in device pixels, in Qt's coordinates. A screen
// keeps its top left corner in both; its extent is scaled by its device pixel ratio.
QPoint fromDevicePixels(QPoint native)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect device(logical.topLeft(), logical.size() * ratio);
        if (device.contains(native)) {
            const QPointF offset = QPointF(native - device.topLeft()) / ratio;
            return logical.topLeft() + offset.toPoint();
        }
    }
    return native;
}

// Where a StatusNotifierItem host says the icon was clicked. Some hosts send (0, 0) when they
// do not know; the pointer, which is on the icon then, says it instead.
QPoint clickPlace(QPoint sent)
{
    return sent.isNull() ? QCursor::pos() : fromDevicePixels(sent);
}

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

TrayPanel::TrayPanel(AppModel& model, std::function<void(QQmlEngine&)> prepareEngine, QObject* parent)
    : QObject(parent)
    , model_(model)
    , prepareEngine_(std::move(prepareEngine))
    , bus_(QDBusConnection::sessionBus())
{
    // The menu's layouts follow the store and the connected displays, read once per settled change.
    connectedSignature_ = core::signature(model_.monitor().currentDisplays());
    rebuildMenu();
    connect(&model_, &AppModel::workspacesChanged, this, &TrayPanel::rebuildMenu);
    connect(&model_, &AppModel::displaysUpdated, this, [this] {
        connectedSignature_ = core::signature(model_.monitor().currentDisplays());
        rebuildMenu();
    });
    // An XEmbed tray embeds the icon a moment after it is shown; its colours are read then.
    iconColourRetry_.setInterval(iconColourRetryMs);
    connect(&iconColourRetry_, &QTimer::timeout, this, [this, attempts = 0]() mutable {
        updateIcon();
        if (iconColourKnown_ || ++attempts >= iconColourAttempts)
            iconColourRetry_.stop();
    });
    pendingFocusClose_.setSingleShot(true);
    connect(&pendingFocusClose_, &QTimer::timeout, this, [this] {
        if (view_ && view_->isVisible() && !view_->isActive()) {
            qCDebug(lcPanel) << "closed: the focus did not come back after the double-click time";
            closedByFocusLoss_.start();
            hidePanel();
        }
    });
    // A new colour scheme redraws the icon in the new text colour.
    qGuiApp->installEventFilter(this);
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(defaultReleaseDelay);
    connect(&releaseTimer_, &QTimer::timeout, this, &TrayPanel::releasePanel);
    // The event loop has ended when the rest is taken down: what the user sees goes now.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TrayPanel::removeIcon);
}

void TrayPanel::rebuildMenu()
{
    menu_.clear();
    const auto& workspaces = model_.workspaces();
    const core::QuickApplyList list =
        core::quickApplyList(workspaces, connectedSignature_, menuLayoutLimit);
    const auto addLayouts = [&](const std::vector<std::size_t>& indexes) {
        if (indexes.empty())
            return;
        for (const std::size_t index : indexes) {
            const core::Workspace& workspace = workspaces[index];
            // "&" would mark an access key and a tab would start the shortcut's column.
            QString label = QString::fromStdString(workspace.name)
                                .replace(QLatin1Char('&'), QLatin1String("&&"))
                                .replace(QLatin1Char('\t'), QLatin1Char(' '));
            if (workspace.hotKey)
                label += QLatin1Char('\t') + QString::fromStdString(workspace.hotKey->displayString());
            // By name, not by place: the list may change while the host still shows the old one.
            menu_.addAction(label, this, [this, name = QString::fromStdString(workspace.name)] { model_.apply(name); });
        }
        menu_.addSeparator();
    };
    addLayouts(list.forConnectedDisplays);
    addLayouts(list.others);
    if (list.leftOut > 0) {
        menu_.addAction(tr("その他のレイアウト（%n）…", nullptr, int(list.leftOut)), this, &TrayPanel::showPanelFromMenu);
        menu_.addSeparator();
    }
    menu_.addAction(tr("パネルを開く"), this, &TrayPanel::showPanelFromMenu);
    menu_.addSeparator();
    menu_.addAction(tr("終了"), qApp, &QCoreApplication::quit);
}

void TrayPanel::showPanelFromMenu()
{
    showPanel();
    openedFromMenu_.start();
    focusTakenBack_ = false;
}

void TrayPanel::setReleaseDelay(std::chrono::milliseconds delay)
{
    releaseTimer_.setInterval(delay);
}

void TrayPanel::removeIcon()
{
    iconWanted_ = false;
    iconColourRetry_.stop();
    releaseTimer_.stop();
    if (view_)
        view_->hide();
    // The watcher drops the item when its name goes; the XEmbed icon's window is destroyed.
    notifierItem_.reset();
    tray_.reset();
    watcherWatch_.reset();
}

void TrayPanel::releasePanel()
{
    if (!view_ || view_->isVisible())
        return;
    if (QQuickItem* root = view_->rootObject())
        keptNewName_ = root->property("newName").toString();
    view_.reset();
    engine_.reset();
    // What the scene freed, and the pages of the libraries and fonts only it touched, go back
    // to the system, once the objects it left to be deleted later are gone too.
    QTimer::singleShot(0, this, [this] {
        if (!view_)
            releaseUnusedMemory();
    });
}

void TrayPanel::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The right click shows the menu by itself; a double click is two clicks, the first of which
    // already opened the panel.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // Qt's own StatusNotifierItem (used only when ours could not register) drops the place of
    // the click; the pointer is on the icon then.
    onClicked(tray_ && tray_->geometry().isValid() ? std::nullopt : std::optional<QPoint>(QCursor::pos()));
}

void TrayPanel::onClicked(std::optional<QPoint> position)
{
    qCDebug(lcPanel) << "icon clicked; panel visible:" << isPanelVisible()
                     << "within the double-click time of opening:" << withinDoubleClickOfOpening();
    if (position)
        clickAnchor_ = *position;
    if (isPanelVisible() && withinDoubleClickOfOpening()) {
        secondClick_ = true;
        if (pendingFocusClose_.isActive()) {
            pendingFocusClose_.stop();
            view_->requestActivate();
        }
        return;
    }
    const bool wasVisible = isPanelVisible();
    togglePanel();
    secondClick_ = false;
    if (!wasVisible && isPanelVisible())
        openedByClick_.start();
    else
        openedByClick_.invalidate();
}

bool TrayPanel::withinDoubleClickOfOpening() const
{
    return openedByClick_.isValid()
        && openedByClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

TrayPanel::~TrayPanel()
{
    // The window's items go before the engine that made them.
    view_.reset();
}

bool TrayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
        updateIcon();
        if (view_)
            view_->setColor(QGuiApplication::palette().color(QPalette::Window));
    }
    return QObject::eventFilter(watched, event);
}

void TrayPanel::updateIcon()
{
    // A StatusNotifierItem host colours the named symbolic icon itself; the drawing it falls
    // back to, on a panel of unknown colour, is the text colour ringed in its opposite.
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    const QIcon ringed = MenuBarIcon::trayIcon(text, TrayColors::foregroundFor(text));
    if (notifierItem_)
        notifierItem_->setIcon(QString::fromLatin1(MenuBarIcon::symbolicName), iconThemePath_, ringed);
    if (!tray_)
        return;
    QColor colour;
    const QRect embedded = tray_->geometry();
    if (embedded.isValid()) {
        // An XEmbed tray: the colour it asks for, else the one that reads on its background.
        if (const auto asked = TrayColors::trayForeground())
            colour = *asked;
        else if (const auto background = TrayColors::backgroundBehind(embedded))
            colour = TrayColors::foregroundFor(*background);
    }
    iconColourKnown_ = colour.isValid();
    tray_->setIcon(iconColourKnown_ ? MenuBarIcon::trayIcon(colour) : ringed);
}

void TrayPanel::setIconThemePath(const QString& path)
{
    iconThemePath_ = path;
    updateIcon();
}

void TrayPanel::showIcon()
{
    iconWanted_ = true;
    if (bus_.isConnected() && !watcherWatch_) {
        // A panel that starts, restarts or ends moves the icon to the way that is shown.
        watcherWatch_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus_,
                                                             QDBusServiceWatcher::WatchForOwnerChange);
        connect(watcherWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString&) {
                    // A new watcher knows no items: ours registers again.
                    if (notifierItem_)
                        notifierItem_->unregisterItem();
                    chooseTrayProtocol();
                });
        bus_.connect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(chooseTrayProtocol()));
    }
    chooseTrayProtocol();
}

void TrayPanel::chooseTrayProtocol()
{
    if (!iconWanted_)
        return;
    if (StatusNotifierItem::hostAvailable(bus_)) {
        if (!notifierItem_) {
            notifierItem_ = std::make_unique<StatusNotifierItem>(bus_);
            notifierItem_->setToolTip(QStringLiteral("Layout Vantrel"));
            notifierItem_->setMenu(menu_);
            connect(notifierItem_.get(), &StatusNotifierItem::activated, this,
                    [this](QPoint at) { onClicked(clickPlace(at)); });
            connect(notifierItem_.get(), &StatusNotifierItem::secondaryActivated, this,
                    [this](QPoint at) { onClicked(clickPlace(at)); });
            connect(notifierItem_.get(), &StatusNotifierItem::contextMenuRequested, this,
                    [this](QPoint at) { menu_.popup(clickPlace(at)); });
            // Refused: Qt's icon instead (its own item or, without a host, XEmbed).
            connect(notifierItem_.get(), &StatusNotifierItem::registrationFailed, this, [this] {
                notifierItem_.release()->deleteLater();
                clickAnchor_.reset();
                showFallbackIcon();
            });
            updateIcon();
        }
        if (notifierItem_->registerItem()) {
            iconColourRetry_.stop();
            tray_.reset();
            return;
        }
    }
    if (notifierItem_) {
        notifierItem_.reset();
        // What a click told is no longer where the icon is.
        clickAnchor_.reset();
    }
    showFallbackIcon();
}

void TrayPanel::showFallbackIcon()
{
    if (tray_)
        return;
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setToolTip(QStringLiteral("Layout Vantrel"));
    tray_->setContextMenu(&menu_);
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &TrayPanel::onActivated);
    updateIcon();
    tray_->show();
    iconColourRetry_.start();
}

bool TrayPanel::isPanelVisible() const
{
    return view_ && view_->isVisible();
}

void TrayPanel::ensurePanel()
{
    if (view_)
        return;
    engine_ = std::make_unique<QQmlEngine>();
    if (prepareEngine_)
        prepareEngine_(*engine_);
    view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
    view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A title of its own: on KDE Plasma's Wayland session our KWin script finds the panel by it,
    // and the onboarding window carries the application's name.
    view_->setTitle(tr("Layout Vantrel のパネル"));
    view_->setColor(QGuiApplication::palette().color(QPalette::Window));
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    view_->setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(&model_)}});
    view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/qml/panel/PanelRoot.qml")));
    if (QQuickItem* root = view_->rootObject())
        root->setProperty("newName", keptNewName_);
    // Closed, the scene waits for the release delay; opened again, it stays.
    connect(view_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            releaseTimer_.stop();
        else
            releaseTimer_.start();
    });

    // Only a transition is reported: a panel that was never active is not closed by this.
    connect(view_.get(), &QWindow::activeChanged, this, [this] {
        if (!view_->isActive() && view_->isVisible()) {
            if (withinDoubleClickOfOpening()) {
                // Maybe the second click of a double click on the icon took the focus: the panel
                // stays for it, and closes once the double-click time has passed without one.
                if (secondClick_) {
                    qCDebug(lcPanel) << "focus lost to the second click of a double click: taken back";
                    view_->requestActivate();
                } else {
                    const qint64 left = QGuiApplication::styleHints()->mouseDoubleClickInterval() - openedByClick_.elapsed();
                    qCDebug(lcPanel) << "focus lost right after opening: closing in" << left << "ms unless it comes back";
                    pendingFocusClose_.start(static_cast<int>(std::max<qint64>(1, left)));
                }
                return;
            }
            if (openedFromMenu_.isValid() && openedFromMenu_.elapsed() < menuFocusReturnMs && !focusTakenBack_) {
                // The tray host's menu ends its grab after the entry was chosen, and the window
                // manager may then give the focus back to the window that had it before the menu,
                // after our panel took it: the panel takes it back, once.
                qCDebug(lcPanel) << "focus lost as the menu closed: taken back";
                focusTakenBack_ = true;
                view_->requestActivate();
                return;
            }
            qCDebug(lcPanel) << "closed: another window took the focus";
            closedByFocusLoss_.start();
            hidePanel();
        }
    });
    // The panel grows and shrinks with its content; it stays anchored to the icon.
    connect(view_.get(), &QWindow::heightChanged, this, [this] {
        if (view_->isVisible())
            place();
    });

}

void TrayPanel::place()
{
    // The icon's place when the tray tells it (XEmbed); else where the icon was last clicked;
    // else, for a panel asked for by a second launch, where the tray most likely is.
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center())
                      : clickAnchor_ ? QGuiApplication::screenAt(*clickAnchor_)
                                    : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint anchor = icon.isValid() ? icon.center() : clickAnchor_.value_or(likelyTrayPoint(*screen));
    const QRect area = screen->availableGeometry();
    // A change of the free area (a resolution change, a dock added) places and limits it anew.
    if (screen != watchedScreen_) {
        if (watchedScreen_)
            disconnect(watchedScreen_, nullptr, this, nullptr);
        watchedScreen_ = screen;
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
    if (QQuickItem* root = view_->rootObject()) {
        const int top = below ? std::max(area.top(), reference.bottom() + 1 + gapToIcon) : area.top();
        const int bottom = below ? area.bottom() + 1 : std::min(area.bottom() + 1, reference.top() - gapToIcon);
        const qreal limit = std::max(120, bottom - top);
        if (root->property("maxHeight").toReal() != limit)
            root->setProperty("maxHeight", limit);
    }
    const QSize size = view_->size();

    int x = reference.left();
    int y = below ? reference.bottom() + 1 + gapToIcon : reference.top() - gapToIcon - size.height();
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    view_->setPosition(x, y);
    if (placer_)
        placer_(*view_, QPoint(x, y));
}

void TrayPanel::showPanel()
{
    ensurePanel();
    if (view_->status() != QQuickView::Ready) {
        qCWarning(lcPanel) << "the panel cannot be shown:" << view_->errors();
        return;
    }
    qCDebug(lcPanel) << "shown";
    place();
    view_->show();
    view_->raise();
    view_->requestActivate();
    emit panelShown();
}

void TrayPanel::hidePanel()
{
    if (view_ && view_->isVisible())
        view_->hide();
}

void TrayPanel::togglePanel()
{
    if (isPanelVisible()) {
        qCDebug(lcPanel) << "closed by the click";
        hidePanel();
        return;
    }
    if (closedByFocusLoss_.isValid() && closedByFocusLoss_.elapsed() < reopenGuardMs) {
        qCDebug(lcPanel) << "not reopened: it closed" << closedByFocusLoss_.elapsed() << "ms ago when the focus left";
        return;
    }
    showPanel();
}

} // namespace vantrel::app
