// The stand-in service's answers to each request, on top of the loopback server.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/loopback/server.h"
#include "tools/standin/catalogue.h"

namespace standin {

// One answer a test orders for a stream request, instead of the video's usual one.
enum class scripted {
  normal,      // as the video answers anyway
  status_503,  // "503 Service Unavailable"
  status_404,  // "404 Not Found"
  break_half,  // the head and half of the body asked for, then the connection closes
  stall_half,  // the head and half of the body asked for, then silence until the client goes
  hold_head    // no answer at all until the client goes (or the service stops)
};

// How the body of a stream answer ends.
enum class body_end { whole, close_half, hold_half };

// Answers "/get_video_info", "/results" and the stream addresses, whether the target is a path or an
// absolute address (as a proxy receives it). Stream addresses in answers start with `origin`.
class service {
 public:
  service(catalogue videos, std::string origin) : videos_(std::move(videos)), origin_(std::move(origin)) {}
  void answer(const gf::loopback::request& req, gf::loopback::connection& conn) const;
  // From now on the stream of video `id` announces and sends `size` bytes instead of its own size, so
  // a test can change the "same" stream between two downloads.
  void announce_size(const std::string& id, std::int64_t size);
  // The next stream requests of video `id` (size requests and transfers alike, counted in arrival
  // order) are answered as listed, one entry per request; after the list the stream answers as usual.
  // A new list replaces what is left of an earlier one.
  void script(const std::string& id, std::vector<scripted> answers);
  // One entry per stream request of `id` so far, in arrival order: its "Range" value (empty: none).
  std::vector<std::string> stream_ranges(const std::string& id) const;
  // Stream bodies go at most this many bytes a second over each connection; 0 (the start): no limit.
  void set_connection_rate(std::int64_t bytes_per_second) { rate_.store(bytes_per_second); }
  // Stream requests of `id` beyond the first `connections` open at once are refused: the connection
  // closes without an answer (they still count as arrived, and take no scripted answer).
  void set_connection_cap(const std::string& id, int connections);

 private:
  std::optional<video> find(const std::string& id) const;
  // Notes the request and, unless the connection is one too many, counts it as open and takes the next
  // scripted answer for `id`.
  std::optional<scripted> arrived(const std::string& id, const gf::loopback::request& req) const;
  void answer_stream(const gf::loopback::request& req, gf::loopback::connection& conn, const video& v) const;
  void answer_generated(const gf::loopback::request& req, gf::loopback::connection& conn, const video& v,
                        body_end end = body_end::whole) const;

  catalogue videos_;
  std::string origin_;
  mutable std::mutex mutex_;  // answers run on the server's connection threads
  std::map<std::string, std::int64_t> sizes_;
  mutable std::set<std::string> ranged_;  // videos that have answered a ranged request
  mutable std::map<std::string, std::deque<scripted>> scripts_;
  mutable std::map<std::string, std::vector<std::string>> ranges_seen_;
  std::map<std::string, int> caps_;
  mutable std::map<std::string, int> open_;  // stream connections answering now, per video
  std::atomic<std::int64_t> rate_{0};
};

// A service answering on its own loopback server, from construction until stop() or destruction.
class running_service {
 public:
  explicit running_service(const std::string& media_folder = "");
  ~running_service() { stop(); }
  running_service(const running_service&) = delete;
  running_service& operator=(const running_service&) = delete;

  bool listening() const { return server_.listening(); }
  // "http://127.0.0.1:<port>": the proxy setting that sends the program here.
  std::string origin() const { return server_.origin(); }
  const gf::loopback::server& server() const { return server_; }
  // Ends every connection and joins the server's threads, which read the service.
  void stop() { server_.stop(); }
  void announce_size(const std::string& id, std::int64_t size) { service_->announce_size(id, size); }
  void script(const std::string& id, std::vector<scripted> answers) { service_->script(id, std::move(answers)); }
  std::vector<std::string> stream_ranges(const std::string& id) const { return service_->stream_ranges(id); }
  void set_connection_rate(std::int64_t bytes_per_second) { service_->set_connection_rate(bytes_per_second); }
  void set_connection_cap(const std::string& id, int connections) { service_->set_connection_cap(id, connections); }

 private:
  std::atomic<const service*> ready_{nullptr};  // stream addresses need the port, known only now
  gf::loopback::server server_;
  std::optional<service> service_;
};

// The value of `key` in the query of a target ("/path?a=1&key=v"), still form-encoded.
std::string query_value(const std::string& target, const std::string& key);

}  // namespace standin
