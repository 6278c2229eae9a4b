#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;

namespace vantrel::app {

class AppModel;

// The tray icon ("Layout Vantrel") and the panel it opens: a frameless window next to the icon,
// kept inside the screen's available area, hidden when it loses the focus or on Escape. The
// panel is built the first time it opens and then kept, so what was typed stays. A small menu
// (パネルを開く, 終了) answers the right click, which StatusNotifierItem hosts send to no item
// without one. The icon takes the colour an XEmbed tray asks for, else the one that reads on
// the tray's background; a StatusNotifierItem host gets the icon's theme name to colour itself.
class TrayPanel final : public QObject {
    Q_OBJECT
public:
    // `prepareEngine` readies the QML engine, which is created when the panel first opens (a
    // tray icon alone needs none of it).
    TrayPanel(AppModel& model, std::function<void(QQmlEngine&)> prepareEngine, QObject* parent = nullptr);
    ~TrayPanel() override;

    void showIcon();
    bool isPanelVisible() const;
    // The panel's window; null before it was first opened.
    QQuickView* panelWindow() const { return view.get(); }
    QSystemTrayIcon& trayIcon() { return tray; }

public slots:
    void showPanel();
    void hidePanel();
    void togglePanel();

signals:
    void panelShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel();
    void place();
    void updateIcon();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    bool withinDoubleClickOfOpening() const;

    AppModel& model;
    std::function<void(QQmlEngine&)> prepareEngine;
    std::unique_ptr<QQmlEngine> engine;
    QSystemTrayIcon tray;
    QMenu menu;
    std::unique_ptr<QQuickView> view;
    // Where the last click on the icon was, for hosts that do not tell where the icon is
    // (StatusNotifierItem): the next panel opens there, also when a second launch asks for it.
    std::optional<QPoint> clickAnchor;
    // When a click last opened the panel: the second click of a double click leaves it open.
    QElapsedTimer openedByClick;
    bool secondClick = false;
    // A focus loss soon after a click opened the panel waits for a possible second click.
    QTimer pendingFocusClose;
    // Re-reads the tray's colours until the icon is embedded and they could be read.
    QTimer iconColourRetry;
    bool iconColourKnown = false;
    // When the panel last closed because it lost the focus: a click on the icon takes the focus
    // first, and that click must not open the panel again.
    QElapsedTimer closedByFocusLoss;
    // The screen whose free area limits the panel.
    QPointer<QScreen> watchedScreen;
};

} // namespace vantrel::app
