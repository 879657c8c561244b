// A small HTTP/1.1 server on 127.0.0.1 whose answers are written by a handler, one thread per
// connection. It records every request it receives, byte for byte, so tests can check what went out
// on the wire. Everything that waits (reading, sending, pausing) wakes up when the server stops, so a
// stalled handler never holds up the destructor.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace gf::loopback {

struct request {
  std::string method;
  std::string target;   // as sent: a path, or an absolute address when we act as a proxy
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string raw;  // every byte received: request line, headers, empty line, body
  std::string body;

  // The first header of that name (compared without regard to case), or nullptr.
  const std::string* header(std::string_view name) const;
};

// One accepted connection, handed to the handler. Every call returns false once the client has gone
// or the server is stopping; the handler should then return.
class connection {
 public:
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  bool send(std::string_view bytes);
  // Sends in writes of at most `piece` bytes, so the client sees many small reads.
  bool send_in_pieces(std::string_view bytes, std::size_t piece);
  // Sleeps, but returns early (false) when the server stops.
  bool pause(std::chrono::milliseconds duration);
  // Sends nothing until the client closes the connection or the server stops.
  void hold();
  // Closes the connection now (an early close as the client sees it).
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  friend class server;
  connection(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  ~connection();
  int fd_;
  int wake_fd_;
};

using handler = std::function<void(const request&, connection&)>;

class server {
 public:
  explicit server(handler answer);
  ~server();
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  // False when the socket could not be set up (then port() is 0).
  bool listening() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>": a base for addresses, or a proxy setting.
  std::string origin() const;

  // Copies of the requests received so far, in the order their heads were complete.
  std::vector<request> requests() const;
  std::size_t request_count() const;
  // Waits until at least n requests have arrived; false if that did not happen within `limit`.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds limit) const;

  // Wakes every waiting handler, closes the listening socket and joins all threads. Idempotent.
  void stop();

 private:
  void accept_loop();
  void serve(int fd);

  handler answer_;
  int listen_fd_ = -1;
  int wake_read_ = -1;  // readable once stop() has been called
  int wake_write_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<request> requests_;
  struct worker {
    std::thread thread;
    std::unique_ptr<std::atomic<bool>> done;
  };
  std::vector<worker> workers_;  // finished ones are joined as new connections arrive
  bool stopped_ = false;
};

}  // namespace gf::loopback
