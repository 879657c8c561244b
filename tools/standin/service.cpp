#include "tools/standin/service.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <span>
#include <vector>

#include "tools/loopback/answers.h"

namespace standin {
namespace {

using gf::loopback::connection;
using gf::loopback::request;

// The path and query of a target, also when it is an absolute address.
std::string path_of(const std::string& target) {
  const auto scheme = target.find("://");
  if (scheme == std::string::npos) return target;
  const auto slash = target.find('/', scheme + 3);
  return slash == std::string::npos ? "/" : target.substr(slash);
}

// How many of the `count` body bytes an answer sends before it ends as `end` says.
std::uint64_t bytes_before(body_end end, std::uint64_t count) {
  // A cut body sends half, rounded down: 1001 bytes become 500.
  return end == body_end::whole ? count : count / 2;
}

// After a body cut short: the early close, or silence until the client goes.
void end_cut_body(connection& conn, body_end end) {
  // A whole body ends with neither call.
  if (end == body_end::close_half) conn.close();
  if (end == body_end::hold_half) conn.hold();
}

// Sends `count` body bytes that `fill` makes (given the index of the first byte and room for the next
// piece; false when there are none), at most `rate` bytes a second when rate > 0. False once the
// client has gone, the service stops or `fill` fails.
bool send_paced(connection& conn, std::uint64_t count, std::int64_t rate,
                const std::function<bool(std::uint64_t, std::span<char>)>& fill) {
  using steady = std::chrono::steady_clock;
  // About twenty writes a second at a low rate, so the bytes flow evenly rather than in bursts.
  const std::size_t piece = rate > 0 ? static_cast<std::size_t>(std::clamp<std::int64_t>(rate / 20, 1, 64 * 1024))
                                     : 64 * 1024;
  // At a rate of 100000 each piece is 5000 bytes; below 20 bytes a second it is one byte, and
  // without a rate it is 64 KiB.
  std::vector<char> buffer(piece);
  const steady::time_point start = steady::now();
  for (std::uint64_t sent = 0; sent < count;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - sent, piece));
    // The piece is filled before it is sent, so a failing fill sends nothing of it.
    if (!fill(sent, {buffer.data(), n}) || !conn.send({buffer.data(), n})) return false;
    sent += n;
    if (rate <= 0) continue;
    // The due time is measured from the start over all bytes sent, so delays do not add up: after
    // 10000 bytes at 100000 a second the next write waits until 100 ms after the start, and a late
    // write is followed by no pause.
    const auto due = start + std::chrono::microseconds(static_cast<std::int64_t>(
                                 static_cast<double>(sent) * 1e6 / static_cast<double>(rate)));
    // Rounded up to whole milliseconds, so the pace never runs ahead of the rate.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - steady::now());
    if (wait.count() > 0 && !conn.pause(wait)) return false;
  }
  return true;
}

// A body in the pattern from `from` on, `count` bytes after the head, ending as `end` says.
void send_generated_body(connection& conn, int status, const gf::loopback::header_list& head, std::uint64_t from,
                         std::uint64_t count, body_end end, std::int64_t rate) {
  // The pattern is indexed from the start of the whole stream, so a range from 400 gets the same
  // bytes the full body has at 400; the cut end applies only once every planned byte has gone out.
  if (conn.send(gf::loopback::status_head(status, head)) &&
      send_paced(conn, bytes_before(end, count), rate, [from](std::uint64_t at, std::span<char> out) {
        gf::loopback::fill_pattern(from + at, out);
        return true;
      }))
    end_cut_body(conn, end);
}

void send_file(connection& conn, const request& req, const video& v, body_end end, std::int64_t rate) {
  std::ifstream in(v.file, std::ios::binary);
  if (!in) {
    gf::loopback::send_body(conn, 404, "Not found\n");
    return;
  }
  const auto total = static_cast<std::uint64_t>(v.size);
  const auto body = gf::loopback::start_range_answer(conn, req, total, {{"Accept-Ranges", "bytes"}});
  // When start_range_answer gives no body, nothing more is sent here.
  if (!body) return;
  in.seekg(static_cast<std::streamoff>(body->from));
  // Never more than the head announced, even if the file has grown since it was listed.
  const bool sent = send_paced(conn, bytes_before(end, body->count), rate, [&in](std::uint64_t, std::span<char> out) {
    // The index is unused: each read continues where the last one ended, after the seek to the
    // range start, and a short read ends the body.
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    return in.gcount() == static_cast<std::streamsize>(out.size());
  });
  if (sent) end_cut_body(conn, end);
}

}  // namespace

std::optional<video> service::find(const std::string& id) const {
  auto v = videos_.find(id);
  if (!v) return v;
  std::lock_guard lock(mutex_);
  // An announced size replaces the catalogue's, and both file and generated answers take their
  // total from it.
  if (const auto size = sizes_.find(id); size != sizes_.end()) v->size = size->second;
  return v;
}

void service::announce_size(const std::string& id, std::int64_t size) {
  std::lock_guard lock(mutex_);
  // Later finds for this id report the new size; a request already being answered keeps its copy.
  sizes_[id] = size;
}

void service::script(const std::string& id, std::vector<scripted> answers) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier script for the id; an empty list leaves the id answering normally.
  scripts_[id].assign(answers.begin(), answers.end());
}

std::vector<std::string> service::stream_ranges(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto seen = ranges_seen_.find(id);
  // One entry per /videoplayback request, empty when it had no Range header, in arrival order.
  return seen == ranges_seen_.end() ? std::vector<std::string>{} : seen->second;
}

void service::set_connection_cap(const std::string& id, int connections) {
  std::lock_guard lock(mutex_);
  caps_[id] = connections;
}

std::optional<scripted> service::arrived(const std::string& id, const request& req) const {
  const std::string* range = req.header("Range");
  std::lock_guard lock(mutex_);
  // Recorded before the cap check, so refused requests appear in stream_ranges as well.
  ranges_seen_[id].push_back(range != nullptr ? *range : "");
  // A refused request is not counted as open, and answer closes it before the decrementing guard
  // exists.
  if (const auto cap = caps_.find(id); cap != caps_.end() && open_[id] >= cap->second) return std::nullopt;
  ++open_[id];
  auto listed = scripts_.find(id);
  // Each admitted request takes one scripted answer: after script(id, {status_503, break_half})
  // the first fetch gets 503, the second is cut halfway, and every later one is normal.
  if (listed == scripts_.end() || listed->second.empty()) return scripted::normal;
  const scripted next = listed->second.front();
  listed->second.pop_front();
  return next;
}

void service::answer_generated(const request& req, connection& conn, const video& v, body_end end) const {
  const auto total = static_cast<std::uint64_t>(v.size);
  const gf::loopback::asked_range asked = gf::loopback::asked_range_of(req);
  {
    std::lock_guard lock(mutex_);
    // Any Range header marks the video as ranged, even one refused below; a cut only replaces a
    // whole end, so scripted ends stay as given.
    if (asked.form != gf::loopback::asked_range::none)
      ranged_.insert(v.id);
    else if (v.cut_until_ranged && !ranged_.contains(v.id) && end == body_end::whole)
      end = body_end::close_half;
  }
  // Videos that ignore ranges never consult refuse_range, so every range on them gets the full 200
  // body.
  if (v.ranges != range_answer::ignore && gf::loopback::refuse_range(conn, asked, total)) return;
  gf::loopback::header_list head = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  if (asked.form == gf::loopback::asked_range::none || v.ranges == range_answer::ignore) {
    head.emplace_back("Content-Length", std::to_string(total));
    send_generated_body(conn, 200, head, 0, total, end, rate_.load());
    return;
  }
  std::uint64_t from = asked.from, last = asked.last_of(total), announced_total = total;
  // For bytes=400- on a 1000-byte video, honouring gives 400-999/1000 (600 bytes), other_start
  // gives 399-999/1000 (601 bytes), and bytes=0- gives 1-999/1000.
  if (v.ranges == range_answer::other_start) from = from > 0 ? from - 1 : 1;
  if (v.ranges == range_answer::other_total) {
    // The last byte is computed against one byte more, e.g. 400-1000/1001, and the pattern
    // supplies the extra byte.
    last = asked.last_of(total + 1);
    announced_total = total + 1;
  }
  head.emplace_back("Content-Length", std::to_string(last + 1 - from));
  head.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(last) + "/" +
                                         std::to_string(announced_total));
  send_generated_body(conn, 206, head, from, last + 1 - from, end, rate_.load());
}

void service::answer_stream(const request& req, connection& conn, const video& v) const {
  switch (v.mode) {
    // Closes without sending a single byte, not even a status line.
    case stream_mode::unreachable:
      conn.close();
      return;
    case stream_mode::unavailable:
      gf::loopback::send_body(conn, 503, "Service unavailable\n");
      return;
    case stream_mode::stall: {
      // A ranged request to a stall video gets the ordinary generated answer, with its range
      // honoured.
      if (req.header("Range") != nullptr) {
        answer_generated(req, conn, v);
        return;
      }
      const auto half = static_cast<std::uint64_t>(v.size / 2);
      // The head promises the full size, but only half is sent before the connection falls silent.
      if (conn.send(gf::loopback::status_head(200, {{"Content-Length", std::to_string(v.size)}})) &&
          gf::loopback::send_pattern(conn, 0, half))
        conn.hold();
      return;
    }
    case stream_mode::trickle: {
      const auto total = static_cast<std::uint64_t>(v.size);
      std::uint64_t sent = 0;
      if (!conn.send(gf::loopback::status_head(200, {{"Content-Length", std::to_string(total)}}))) return;
      // Twenty 1 KiB pieces with 100 ms pauses make 20 KiB over two seconds; a body under 1 KiB
      // skips the loop and goes out at once, and ranges are never looked at.
      for (int i = 0; i < 20 && sent + 1024 <= total; ++i, sent += 1024)
        if (!gf::loopback::send_pattern(conn, sent, 1024) || !conn.pause(std::chrono::milliseconds(100)))
          return;
      gf::loopback::send_pattern(conn, sent, total - sent);
      return;
    }
    case stream_mode::odd_length:
      if (conn.send(gf::loopback::status_head(200, {{"Content-Length", v.announced_length}})))
        gf::loopback::send_pattern(conn, 0, static_cast<std::uint64_t>(v.size));
      conn.close();
      return;
    case stream_mode::normal:
      if (!v.file.empty())
        send_file(conn, req, v, body_end::whole, rate_.load());
      else
        answer_generated(req, conn, v);
      return;
  }
}

std::string query_value(const std::string& target, const std::string& key) {
  const auto question = target.find('?');
  if (question == std::string::npos) return "";
  std::size_t at = question + 1;
  // Walking up to the size inclusive lets an empty last pair be checked; after it, at passes the
  // end and the loop stops.
  while (at <= target.size()) {
    const auto end = std::min(target.find('&', at), target.size());
    const std::string pair = target.substr(at, end - at);
    // The first pair starting with "key=" wins and its value stays escaped: for "?id=abc&itag=43"
    // the key "id" gives "abc", and "itag" never matches "id".
    if (pair.starts_with((key + "=").c_str())) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return "";
}

void service::answer(const request& req, connection& conn) const {
  const std::string path = path_of(req.target);
  const auto html = gf::loopback::header_list{{"Content-Type", "text/html; charset=utf-8"}};
  const auto text = gf::loopback::header_list{{"Content-Type", "application/x-www-form-urlencoded"}};
  // Unknown ids still get a 200, with a fail status and error code 100 in the body.
  if (path.starts_with("/get_video_info?")) {
    const auto v = find(form_unescape(query_value(path, "video_id")));
    const std::string body =
        v ? videos_.video_info_answer(*v, origin_)
          : "status=fail&errorcode=100&reason=" + form_escape("This video does not exist.");
    gf::loopback::send_body(conn, 200, body, true, text);
  } else if (path.starts_with("/results?")) {
    gf::loopback::send_body(conn, 200, videos_.results_page(form_unescape(query_value(path, "search_query"))),
                            true, html);
  } else if (path.starts_with("/videoplayback?")) {
    // The stream id is used exactly as it arrives, without form_unescape.
    const std::string id = query_value(path, "id");
    const std::optional<scripted> admitted = arrived(id, req);
    if (!admitted) {
      conn.close();  // one connection too many for this video
      return;
    }
    // The connection counts as open until its answer ends.
    struct open_connection {
      const service& self;
      const std::string& id;
      // Runs on every return below, so the open count drops whatever path the answer took.
      ~open_connection() {
        std::lock_guard lock(self.mutex_);
        --self.open_[id];
      }
    } const counted{*this, id};
    const scripted how = *admitted;
    const auto v = find(id);
    // Scripted faults come before the video's own mode, so break_half or stall_half on a stall or
    // trickle video sends a cut file or generated body instead.
    switch (how) {
      case scripted::status_503:
        gf::loopback::send_body(conn, 503, "Service unavailable\n");
        return;
      case scripted::status_404:
        gf::loopback::send_body(conn, 404, "Not found\n");
        return;
      case scripted::hold_head:
        // Sends no head at all; the client waits until it gives up or the server stops.
        conn.hold();
        return;
      case scripted::break_half:
      case scripted::stall_half: {
        const body_end end = how == scripted::break_half ? body_end::close_half : body_end::hold_half;
        if (!v)
          gf::loopback::send_body(conn, 404, "Not found\n");
        else if (!v->file.empty())
          send_file(conn, req, *v, end, rate_.load());
        else
          answer_generated(req, conn, *v, end);
        return;
      }
      case scripted::normal:
        break;
    }
    if (v)
      answer_stream(req, conn, *v);
    else
      gf::loopback::send_body(conn, 404, "Not found\n");
  } else {
    gf::loopback::send_body(conn, 404, "Not found\n");
  }
}

running_service::running_service(const std::string& media_folder)
    : server_([this](const request& req, connection& conn) {
        // Requests that arrive before service_ is in place find ready_ null and get no answer from
        // here.
        if (const service* s = ready_.load()) s->answer(req, conn);
      }) {
  // The service needs the server's origin for its stream addresses, so it can only be built once
  // the server exists.
  service_.emplace(catalogue(media_folder), server_.origin());
  ready_.store(&*service_);
}

}  // namespace standin
