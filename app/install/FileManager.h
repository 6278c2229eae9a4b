#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

namespace vantrel::app {

// The desktop's file manager, reached over D-Bus.
class FileManager {
public:
    using OpenUrl = std::function<bool(const QUrl&)>;

    // `openUrl` opens folders when no file manager answers on the bus (xdg-open by default).
    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus(), OpenUrl openUrl = {});

    // Shows `path` selected in a file manager window (org.freedesktop.FileManager1.ShowItems);
    // without such a service, opens the folder that contains it.
    void showItem(const QString& path);
    // Opens a folder in the file manager.
    void openFolder(const QString& path);

private:
    QDBusConnection bus_;
    OpenUrl openUrl_;
};

} // namespace vantrel::app
