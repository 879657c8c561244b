#include "glimmerfetch/ui/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The socket address of `path`; false when the path does not fit in one.
bool socket_address(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  return true;
}

// Waits until `fd` is ready for `events` or `deadline` has passed.
bool wait_ready(int fd, short events, const QDeadlineTimer& deadline) {
  pollfd p{fd, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

struct single_instance::peer {
  int fd = -1;
  QSocketNotifier* readable = nullptr;  // goes with deleteLater: it may be the caller
  QByteArray received;
};

QString instance_key(const QString& working_folder) {
  QString canonical = QFileInfo(working_folder).canonicalFilePath();
  if (canonical.isEmpty()) canonical = QDir::cleanPath(QDir(working_folder).absolutePath());
  const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("glimmerfetch-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(24)));
}

single_instance::single_instance(const QString& working_folder)
    : channel_path_(channel_folder() + "/" + instance_key(working_folder)) {}

single_instance::~single_instance() {
  release();
}

void single_instance::stop_listening() {
  while (!peers_.empty()) drop_peer(peers_.back().get());
  if (listener_ < 0) return;
  listening_.reset();
  ::close(listener_);
  listener_ = -1;
  ::unlink(QFile::encodeName(channel_path_).constData());
}

void single_instance::release() {
  stop_listening();
  if (lock_ < 0) return;
  // The file stays: removing it would let a start that opened it just before lock a file nobody else
  // can find any more.
  ::close(lock_);
  lock_ = -1;
}

bool single_instance::claim() {
  if (lock_ >= 0) return true;
  // Not inherited by what the program starts (a file manager, a player), which would hold the lock on.
  const QByteArray path = QFile::encodeName(channel_path_ + ".flock");
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lock_ = fd;
  return true;
}

bool single_instance::hand_over(const QString& address, int deadline_ms) const {
  const QDeadlineTimer deadline(deadline_ms);
  QByteArray message = address.toUtf8();
  message.replace('\n', ' ');
  message.append('\n');
  sockaddr_un to{};
  if (!socket_address(channel_path_, to)) return false;
  // The holder may have the lock but not be listening yet: try again until the deadline.
  while (!deadline.hasExpired()) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      qsizetype sent = 0;
      while (sent < message.size() && wait_ready(fd, POLLOUT, deadline)) {
        const ssize_t n = ::send(fd, message.constData() + sent,
                                 static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        if (n > 0) sent += n;
      }
      ::close(fd);
      return sent == message.size();
    }
    ::close(fd);
    QThread::msleep(50);
  }
  return false;
}

bool single_instance::listen(std::function<void(const QString&)> arrived) {
  stop_listening();
  sockaddr_un at{};
  if (!socket_address(channel_path_, at)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // We hold the lock, so a channel file still there is a dead program's. Nobody can connect before
  // listen(), so the channel is the user's alone by the time anyone can.
  const QByteArray path = QFile::encodeName(channel_path_);
  ::unlink(path.constData());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      ::chmod(path.constData(), S_IRWXU) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  listener_ = fd;
  arrived_ = std::move(arrived);
  listening_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(listening_.get(), &QSocketNotifier::activated, listening_.get(),
                   [this] { accept_peers(); });
  return true;
}

void single_instance::accept_peers() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // none left (or a peer that left at once)
    }
    auto from = std::make_unique<peer>();
    from->fd = fd;
    from->readable = new QSocketNotifier(fd, QSocketNotifier::Read);
    peer* p = from.get();
    QObject::connect(p->readable, &QSocketNotifier::activated, p->readable, [this, p] { read_peer(p); });
    peers_.push_back(std::move(from));
  }
}

void single_instance::read_peer(peer* from) {
  char block[4096];
  for (;;) {
    const ssize_t n = ::recv(from->fd, block, sizeof block, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
    if (n <= 0) break;                                               // gone without a whole line
    from->received.append(block, n);
    const qsizetype end = from->received.indexOf('\n');
    if (end >= 0) {
      const QString address = QString::fromUtf8(from->received.left(std::min(end, address_limit))).trimmed();
      // The address opens dialogs: let this connection's handling end first.
      QMetaObject::invokeMethod(
          listening_.get(), [arrived = arrived_, address] { arrived(address); }, Qt::QueuedConnection);
      break;
    }
    if (from->received.size() > address_limit) break;
  }
  drop_peer(from);
}

void single_instance::drop_peer(peer* from) {
  from->readable->setEnabled(false);
  from->readable->deleteLater();
  ::close(from->fd);
  std::erase_if(peers_, [from](const std::unique_ptr<peer>& p) { return p.get() == from; });
}

}  // namespace gf::ui
