#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>

#include <optional>

class QMenu;

namespace vantrel::app {

// A flat QMenu (entries, each with the shortcut its text names after a tab, and separators)
// exported over com.canonical.dbusmenu, the menu protocol of StatusNotifierItem hosts: Xfce's panel
// shows an item's menu only through it and offers its own on a right click otherwise. Qt's exporter is private API and the Qt library for the
// protocol has no Qt 6 build in Debian 12; a tray menu of a few entries needs only this much.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* objectPath = "/MenuBar";

    DBusMenuExporter(QMenu& menu, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // Exports the menu on `bus` at `objectPath`; false when the path is taken.
    bool exportOn(QDBusConnection bus);
    void unexport();

private:
    friend class DBusMenuAdaptor;

    QPointer<QMenu> menu_;
    std::optional<QDBusConnection> exportedOn_;
};

} // namespace vantrel::app
