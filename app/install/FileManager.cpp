/*
 * Shows files in the desktop's file manager. showItem first calls the freedesktop FileManager1
 * ShowItems method on the given bus. When the bus is down or the call gets no proper reply, it
 * opens the containing folder through the OpenUrl callback, which defaults to
 * QDesktopServices::openUrl.
 */
#include "app/install/FileManager.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace vantrel::app {

namespace {
constexpr int showItemsTimeoutMs = 3000;
}

FileManager::FileManager(QDBusConnection bus, OpenUrl openUrl)
    : bus_(std::move(bus))
    , openUrl_(openUrl ? std::move(openUrl) : OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }))
{
}

void FileManager::showItem(const QString& path)
{
    if (bus_.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Blocks at most three seconds. An error reply or a timeout falls through to opening e.g.
        // /home/u/Applications for /home/u/Applications/X.app.
        const QDBusMessage answer = bus_.call(call, QDBus::Block, showItemsTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return;
    }
    openFolder(QFileInfo(path).absolutePath());
}

void FileManager::openFolder(const QString& path)
{
    openUrl_(QUrl::fromLocalFile(path));
}

} // namespace vantrel::app
