#include "glimmerfetch/ui/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace gf::ui {
namespace {

// An address is a line; a peer that sends more than this is not handing over an address.
constexpr qsizetype address_limit = 64 * 1024;

// The user's runtime folder is private to the user; the temporary folder is the fallback.
QString channel_folder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
  return QDir::tempPath();
}

}  // namespace

QString instance_key(const QString& working_folder) {
  QString canonical = QFileInfo(working_folder).canonicalFilePath();
  if (canonical.isEmpty()) canonical = QDir::cleanPath(QDir(working_folder).absolutePath());
  const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("glimmerfetch-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(24)));
}

single_instance::single_instance(const QString& working_folder)
    : channel_path_(channel_folder() + "/" + instance_key(working_folder)), lock_(channel_path_ + ".lock") {
  // The program holds the lock for as long as it runs, so age never makes it stale; only a holder
  // that no longer lives does.
  lock_.setStaleLockTime(0);
}

single_instance::~single_instance() {
  if (server_) server_->close();
}

bool single_instance::claim() { return lock_.tryLock(0); }

bool single_instance::hand_over(const QString& address, int deadline_ms) const {
  const QDeadlineTimer deadline(deadline_ms);
  QByteArray message = address.toUtf8();
  message.replace('\n', ' ');
  message.append('\n');
  // The holder may have the lock but not be listening yet: try again until the deadline.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(channel_path_);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(message);
      while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
      const bool sent = socket.bytesToWrite() == 0;
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(200);
      return sent;
    }
    QThread::msleep(50);
  }
  return false;
}

bool single_instance::listen(std::function<void(const QString&)> arrived) {
  // We hold the lock, so a channel file still there is a dead program's.
  QLocalServer::removeServer(channel_path_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(channel_path_)) return false;
  QLocalServer* server = server_.get();
  QObject::connect(server, &QLocalServer::newConnection, server, [server, arrived] {
    while (QLocalSocket* peer = server->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [server, peer, arrived] {
        if (!peer->canReadLine()) {
          if (peer->bytesAvailable() > address_limit) peer->abort();
          return;
        }
        const QString address = QString::fromUtf8(peer->readLine(address_limit)).trimmed();
        peer->disconnectFromServer();
        // The address opens dialogs: let this connection's handling end first.
        QMetaObject::invokeMethod(server, [arrived, address] { arrived(address); }, Qt::QueuedConnection);
      });
    }
  });
  return true;
}

}  // namespace gf::ui
