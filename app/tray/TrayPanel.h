#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickView;

namespace vantrel::app {

class AppModel;

// The tray icon ("Layout Vantrel") and the panel it opens: a frameless window next to the icon,
// kept inside the screen's available area, hidden when it loses the focus or on Escape. The
// panel is built the first time it opens and then kept, so what was typed stays.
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

    AppModel& model;
    std::function<void(QQmlEngine&)> prepareEngine;
    std::unique_ptr<QQmlEngine> engine;
    QSystemTrayIcon tray;
    std::unique_ptr<QQuickView> view;
    // When the panel last closed because it lost the focus: a click on the icon takes the focus
    // first, and that click must not open the panel again.
    QElapsedTimer closedByFocusLoss;
    // The screen whose free area limits the panel.
    QPointer<QScreen> watchedScreen;
};

} // namespace vantrel::app
