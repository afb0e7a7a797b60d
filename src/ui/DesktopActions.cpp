/*
 * Opens files and folders through the desktop. Showing items and their properties goes first to
 * the freedesktop FileManager1 service on the session bus. Opening a file, and the fallback of
 * opening each containing folder, go through QDesktopServices. Bus calls block until an answer or
 * their timeout.
 */
#include "ui/DesktopActions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace morvane {
namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// One FileManager1 method on a list of file URIs; false when no file manager answered.
bool callFileManager(const QString& method, const QStringList& paths) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QStringList uris;
  for (const QString& p : paths) uris << QUrl::fromLocalFile(p).toString();
  QDBusMessage call =
      QDBusMessage::createMethodCall(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager, method);
  // The two arguments of ShowItems and ShowItemProperties are the URI list and a startup id, which
  // is left empty here.
  call << uris << QString();
  // Blocks for up to 3000 ms. An error reply, a timeout or an absent service all give a type other
  // than ReplyMessage, so the result is false.
  return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool openWithDesktop(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openContainingFolder(const QString& path) { return showItemsInFolders({path}); }

bool showItemsInFolders(const QStringList& paths) {
  if (callFileManager(QStringLiteral("ShowItems"), paths)) return true;
  // Folders are opened only once each: /a/x and /a/y open /a a single time.
  QSet<QString> opened;
  bool all = true;
  for (const QString& p : paths) {
    const QString folder = QFileInfo(p).absolutePath();
    if (opened.contains(folder)) continue;
    opened.insert(folder);
    // The call comes before `&& all`, so the remaining folders are still opened after one fails.
    all = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && all;
  }
  return all;
}

bool fileManagerOffersProperties() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  // A running service counts. Otherwise the bus daemon is asked whether it can start one on
  // demand.
  if (bus.interface()->isServiceRegistered(kFileManager)) return true;
  const QDBusMessage reply = bus.call(
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
      QDBus::Block, 1000);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().first().toStringList().contains(kFileManager);
}

bool showItemProperties(const QStringList& paths) { return callFileManager(QStringLiteral("ShowItemProperties"), paths); }

}  // namespace morvane
