#include "tools/loopback/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstdlib>

namespace gf::loopback {
namespace {

constexpr std::size_t max_head = 64 * 1024;

// Waits until fd is ready for `events` or the wake descriptor fires. Returns false on wake or error.
bool wait_ready(int fd, short events, int wake_fd, int timeout_ms = -1) {
  // A signal restarts the poll. A timeout (n == 0) counts as failure like the wake.
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
    int n = ::poll(fds, 2, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    // The wake wins when both are ready. Error or hang-up on fd still returns true; the caller's
    // recv or send then sees the error.
    if (n <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    return true;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses the head (everything up to and including the empty line). False when it is not HTTP.
bool parse_head(std::string_view head, request& out) {
  std::size_t eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  std::size_t sp1 = line.find(' ');
  // The first and last spaces bound the target, so "GET /a HTTP/1.1" gives "/a". A line with fewer
  // than two spaces is rejected.
  std::size_t sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return false;
  out.method = line.substr(0, sp1);
  out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  out.version = line.substr(sp2 + 1);
  std::size_t pos = eol + 2;
  while (pos < head.size()) {
    std::size_t end = head.find("\r\n", pos);
    // The empty line that ends the head stops the loop.
    if (end == std::string_view::npos || end == pos) break;
    std::string_view field = head.substr(pos, end - pos);
    std::size_t colon = field.find(':');
    // One header line without a colon rejects the whole head. serve then returns without an answer
    // and closes the connection.
    if (colon == std::string_view::npos) return false;
    out.headers.emplace_back(field.substr(0, colon), trim(field.substr(colon + 1)));
    pos = end + 2;
  }
  return true;
}

}  // namespace

// Names compare without regard to case; with duplicate headers, the first one wins.
const std::string* request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
  return nullptr;
}

connection::~connection() {
  close();
}

bool connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (fd_ < 0) return false;
    // MSG_NOSIGNAL makes a peer that has gone an EPIPE error rather than a SIGPIPE that would end
    // the test process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The socket is non-blocking, so a full send buffer waits for room. A stop ends the wait and
    // the send reports false.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(fd_, POLLOUT, wake_fd_)) continue;
    return false;
  }
  return true;
}

bool connection::send_in_pieces(std::string_view bytes, std::size_t piece) {
  // A piece of 0 becomes 1, so each send carries at least one byte.
  piece = std::max<std::size_t>(piece, 1);
  while (!bytes.empty()) {
    std::size_t n = std::min(piece, bytes.size());
    if (!send(bytes.substr(0, n))) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// Sleeps for `duration` unless the server stops, which returns false at once. Otherwise the result
// says whether the connection is still open.
bool connection::pause(std::chrono::milliseconds duration) {
  auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fd_ >= 0;
    pollfd wake = {wake_fd_, POLLIN, 0};
    // The wait is capped so the millisecond count fits poll's int; the loop then waits for the
    // time still left.
    int n = ::poll(&wake, 1, static_cast<int>(std::min<long long>(left.count(), 1'000'000)));
    if (n > 0) return false;
  }
}

// Reads and discards until the client closes, an error occurs or the server stops, so the
// connection stays open without an answer.
void connection::hold() {
  char scratch[4096];
  while (fd_ >= 0 && wait_ready(fd_, POLLIN, wake_fd_)) {
    ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}

// Setting fd_ to -1 makes a second close, including the one in the destructor, do nothing.
void connection::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

server::server(handler answer) : answer_(std::move(answer)) {
  int pipe_fds[2];
  // On any failure the constructor returns early, and no acceptor thread is started.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname then reads which one it chose.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return;
  port_ = ntohs(addr.sin_port);
  // The acceptor starts last, after port_ is known.
  acceptor_ = std::thread([this] { accept_loop(); });
}

server::~server() {
  // stop joins every thread before the descriptors close, so no thread polls a closed descriptor.
  stop();
  for (int fd : {listen_fd_, wake_read_, wake_write_})
    if (fd >= 0) ::close(fd);
}

std::string server::origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<request> server::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t server::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool server::wait_for_requests(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the mutex. The result is true only if n requests arrived within
  // `limit`.
  return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

void server::stop() {
  {
    std::lock_guard lock(mutex_);
    // The flag makes stop idempotent; the destructor calls it again.
    if (stopped_) return;
    stopped_ = true;
  }
  if (wake_write_ >= 0) {
    char byte = 1;
    // Nobody reads the byte, so the pipe stays readable and every later poll on it also sees the
    // stop.
    while (::write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  // After the acceptor ends, nothing else touches workers_, so it is walked below without the
  // lock.
  if (acceptor_.joinable()) acceptor_.join();
  // A stopped server refuses connections instead of letting the kernel queue them unanswered.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
  // No new workers appear once the acceptor has ended.
  for (auto& w : workers_) w.thread.join();
  workers_.clear();
}

void server::accept_loop() {
  while (wait_ready(listen_fd_, POLLIN, wake_read_)) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // A failed accept, such as a client that went away before it was taken, just goes back to
    // waiting.
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished workers are joined at each new connection, so the list does not grow with every
    // connection.
    std::erase_if(workers_, [](worker& w) {
      if (!w.done->load()) return false;
      w.thread.join();
      return true;
    });
    // The flag lives on the heap, so its address stays fixed when workers_ reallocates; the thread
    // keeps only the raw pointer.
    auto done = std::make_unique<std::atomic<bool>>(false);
    std::atomic<bool>* flag = done.get();
    workers_.push_back({std::thread([this, fd, flag] {
                          serve(fd);
                          flag->store(true);
                        }),
                        std::move(done)});
  }
}

void server::serve(int fd) {
  // The connection owns fd and closes it when serve returns, after the handler.
  connection conn(fd, wake_read_);
  std::string received;
  std::size_t head_end = std::string::npos;
  char buffer[8192];
  // Appends what arrives next; false once the client has gone or the server stops.
  auto receive_more = [&] {
    if (!wait_ready(fd, POLLIN, wake_read_)) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  while (head_end == std::string::npos) {
    // A head still unterminated after 64 KiB is dropped without an answer.
    if (received.size() > max_head || !receive_more()) return;
    head_end = received.find("\r\n\r\n");
  }
  request req;
  // The head passed in includes the closing blank line.
  if (!parse_head(std::string_view(received).substr(0, head_end + 4), req)) return;
  // A body is read only when announced by Content-Length; clients of ours send none.
  std::size_t body_size = 0;
  if (const std::string* length = req.header("Content-Length"))
    body_size = std::strtoull(length->c_str(), nullptr, 10);
  while (received.size() < head_end + 4 + body_size) {
    if (!receive_more()) return;
  }
  // Bytes past the announced body are not part of body, but they are kept in raw.
  req.body = received.substr(head_end + 4, body_size);
  req.raw = std::move(received);
  {
    std::lock_guard lock(mutex_);
    // The recorded request is a copy; the handler gets its own req.
    requests_.push_back(req);
  }
  arrived_.notify_all();
  // The handler runs on this worker thread, and the connection closes when it returns.
  answer_(req, conn);
}

}  // namespace gf::loopback
