#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QWindow>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDBusServiceWatcher;
class QQmlEngine;
class QQuickView;

namespace vantrel::app {

class AppModel;
class StatusNotifierItem;

// The tray icon ("Layout Vantrel") and the panel it opens: a frameless window next to the icon,
// kept inside the screen's available area, hidden when it loses the focus or on Escape. The
// panel is built when it opens; once it has stayed closed for the release delay its scene and
// QML engine go (most of the application's memory) and the next opening builds them again,
// keeping the text typed into the name field. A small menu answers the right click: the layouts,
// each applying on a click, then パネルを開く and 終了. When the application quits, the icon goes first.
//
// Where a StatusNotifierItem host shows the session's items, the icon is our own item on the
// session bus, which learns where the icon was clicked; otherwise it is Qt's tray icon, embedded
// in an XEmbed tray, which knows its own place. The XEmbed icon takes the colour the tray asks
// for, else the one that reads on the tray's background; a StatusNotifierItem host gets the
// icon's theme name to colour it itself.
class TrayPanel final : public QObject {
    Q_OBJECT
public:
    // `prepareEngine` readies the QML engine, which is created when the panel first opens (a
    // tray icon alone needs none of it).
    TrayPanel(AppModel& model, std::function<void(QQmlEngine&)> prepareEngine, QObject* parent = nullptr);
    ~TrayPanel() override;

    // The folder of the icon theme that holds the symbolic icon (a bundle's share/icons), for
    // StatusNotifierItem hosts; empty where the icon is installed in the system's theme.
    void setIconThemePath(const QString& path);
    void showIcon();
    bool isPanelVisible() const;
    // Places the panel's window where Qt cannot (a Wayland session): called with the window and
    // its top left corner each time the panel is placed, also before the window is shown.
    void setWindowPlacer(std::function<void(QWindow& window, QPoint topLeft)> placer) { placer_ = std::move(placer); }
    // The panel's window; null before it was first opened and once its scene was released.
    QQuickView* panelWindow() const { return view_.get(); }
    // How long the closed panel keeps its scene.
    static constexpr std::chrono::seconds defaultReleaseDelay{30};
    // Layouts listed in the menu at most; the panel lists them all.
    static constexpr std::size_t menuLayoutLimit = 15;
    void setReleaseDelay(std::chrono::milliseconds delay);

public slots:
    void showPanel();
    void hidePanel();
    void togglePanel();

signals:
    void panelShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Our StatusNotifierItem where a host shows it, else Qt's tray icon.
    void chooseTrayProtocol();

private:
    // The right click's menu: the layouts (those saved for the displays connected now first, each
    // applying on a click, its shortcut beside it), then パネルを開く and 終了.
    void rebuildMenu();
    void showPanelFromMenu();
    void ensurePanel();
    void releasePanel();
    // The icon leaves the tray at once, before the rest of the application is taken down.
    void removeIcon();
    void place();
    void updateIcon();
    void showFallbackIcon();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    // A click on the icon, at `position` when the tray tells it.
    void onClicked(std::optional<QPoint> position);
    bool withinDoubleClickOfOpening() const;

    AppModel& model_;
    std::function<void(QQmlEngine&)> prepareEngine_;
    std::unique_ptr<QQmlEngine> engine_;
    QDBusConnection bus_;
    std::unique_ptr<StatusNotifierItem> notifierItem_;
    // Follows the StatusNotifierItem watcher: the icon moves between the two ways when a host
    // starts or ends.
    std::unique_ptr<QDBusServiceWatcher> watcherWatch_;
    // Made when needed: Qt picks its kind of tray icon (its own StatusNotifierItem or XEmbed)
    // when the object is made.
    std::unique_ptr<QSystemTrayIcon> tray_;
    QString iconThemePath_;
    bool iconWanted_ = false;
    QMenu menu_;
    std::vector<std::string> connectedSignature_;
    std::unique_ptr<QQuickView> view_;
    // Releases the closed panel's scene; the name field's text waits here for the next one.
    QTimer releaseTimer_;
    QString keptNewName_;
    std::function<void(QWindow&, QPoint)> placer_;
    // Where the last click on the icon was, for trays that do not tell where the icon is
    // (StatusNotifierItem hosts pass it with the click): the next panel opens there, also when
    // a second launch asks for it.
    std::optional<QPoint> clickAnchor_;
    // When a click last opened the panel: the second click of a double click leaves it open.
    QElapsedTimer openedByClick_;
    bool secondClick_ = false;
    // Opened with the menu's entry; the focus it may lose as the menu closes is taken back once.
    QElapsedTimer openedFromMenu_;
    bool focusTakenBack_ = false;
    // A focus loss soon after a click opened the panel waits for a possible second click.
    QTimer pendingFocusClose_;
    // Re-reads the tray's colours until the icon is embedded and they could be read.
    QTimer iconColourRetry_;
    bool iconColourKnown_ = false;
    // When the panel last closed because it lost the focus: a click on the icon takes the focus
    // first, and that click must not open the panel again.
    QElapsedTimer closedByFocusLoss_;
    // The screen whose free area limits the panel.
    QPointer<QScreen> watchedScreen_;
};

} // namespace vantrel::app
