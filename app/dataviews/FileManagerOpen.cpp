/*
 * Routes folder and file requests either to a handler set through SetFileManagerHandler or to the
 * desktop, and keeps that handler under a mutex.
 */
#include "FileManagerOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <mutex>

namespace {

std::mutex g_lock;
FileManagerHandler g_handler;

// A copy is taken under the lock, so the handler runs without holding it and may itself call
// SetFileManagerHandler.
FileManagerHandler Handler() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_handler;
}

bool DesktopOpen(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopSelect(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Waits up to 5000 ms for the file manager. Anything other than a normal reply, an error
        // or a timeout included, falls back to opening the file's folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return DesktopOpen(QFileInfo(path).absolutePath());
}

}  // namespace

void SetFileManagerHandler(FileManagerHandler handler) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = std::move(handler);
}

bool OpenFolderInFileManager(const QString& folder) {
    // An empty path is refused before any handler or desktop call.
    if (folder.isEmpty())
        return false;
    if (const FileManagerHandler handler = Handler())
        return handler(FileManagerAction::kOpenFolder, folder);
    return DesktopOpen(folder);
}

bool SelectFileInFileManager(const QString& path) {
    if (path.isEmpty())
        return false;
    if (const FileManagerHandler handler = Handler())
        return handler(FileManagerAction::kSelectFile, path);
    return DesktopSelect(path);
}
