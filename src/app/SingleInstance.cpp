#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace morvane {
namespace {

const QByteArray kShowRequest = "show\n";

}  // namespace

SingleInstance::SingleInstance(QString key, QString folder, QObject* parent)
    : QObject(parent), key_(std::move(key)), folder_(std::move(folder)),
      lock_(folder_ + "/" + key_ + ".lock") {
  // Only a dead holder makes the lock stale, never its age.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::defaultKey() {
  return QStringLiteral("Morvane-{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}-") + QString::number(::getuid());
}

QString SingleInstance::defaultFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder;
}

QString SingleInstance::socketPath() const { return folder_ + "/" + key_ + ".socket"; }

bool SingleInstance::claim() {
  QDir().mkpath(folder_);
  if (!lock_.tryLock(0)) {
    if (lock_.error() != QLockFile::LockFailedError) return true;  // no lock possible: run alone
    // The holder may still be starting up; give its socket a moment to appear.
    for (int attempt = 0; attempt < 20; ++attempt) {
      QLocalSocket socket;
      socket.connectToServer(socketPath());
      if (socket.waitForConnected(250)) {
        socket.write(kShowRequest);
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
        break;
      }
      QThread::msleep(100);
    }
    return false;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(socketPath());  // left by a crashed run; the lock says we are alone
  if (!server_->listen(socketPath())) return true;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // Only the one known request is honoured; anything else is read and dropped.
        const QByteArray request = socket->read(64);
        if (request.startsWith(kShowRequest)) emit showRequested();
      });
    }
  });
  return true;
}

}  // namespace morvane
