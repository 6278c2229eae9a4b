#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;

namespace vantrel::app {

class DBusMenuExporter;

// The tray icon as a StatusNotifierItem on the session bus (org.kde.StatusNotifierItem, the
// protocol of KDE's, Xfce's and most current panels). Qt's own item reports a click without the
// place the host passes with it; this one hands on the position of Activate, so that the panel
// opens at the icon. Its menu is exported over com.canonical.dbusmenu, which hosts show at the
// icon on a right click (Xfce's panel knows no other way); a host without that protocol calls
// ContextMenu(x, y) instead. The icon is sent by its theme name (a symbolic icon, which the host
// colours for its panel) and as pixmaps for hosts that do not find the name.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // True when a watcher runs on the bus and a host shows the items registered with it.
    static bool hostAvailable(const QDBusConnection& bus);

    // Claims a service name, exports the item and asks the watcher to register it; false when the
    // name or the export fails. A refusal of the watcher comes later, as registrationFailed().
    bool registerItem();
    void unregisterItem();
    bool isRegistered() const { return registered_; }
    QString serviceName() const { return service_; }

    // `themeName` is looked up by the host, in `themePath` first when that is not empty; `icon`
    // gives the pixmaps for hosts that do not find the name.
    void setIcon(const QString& themeName, const QString& themePath, const QIcon& icon);
    void setToolTip(const QString& title);
    // The menu hosts show on a right click; exported while the item is registered.
    void setMenu(QMenu& menu);

    // Positions are in the desktop's coordinates as the host sends them (device pixels).
signals:
    void activated(QPoint position);
    void secondaryActivated(QPoint position);
    void contextMenuRequested(QPoint position);
    // The watcher refused the item or did not answer; it is no longer registered.
    void registrationFailed();

private:
    friend class StatusNotifierItemAdaptor;
    DBusMenuExporter* menuExporter_ = nullptr; // a child

    QDBusConnection bus_;
    QString service_;
    bool registered_ = false;
    // Counts registrations, so that the answer to an earlier one is not taken for the last.
    int attempts_ = 0;
    QString iconName_;
    QString iconThemePath_;
    QIcon icon_;
    QString toolTipTitle_;
};

} // namespace vantrel::app
