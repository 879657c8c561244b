#include "tools/standin/service.h"

#include <fstream>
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

bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// First byte of an open range "bytes=N-", or 0.
std::int64_t range_start(const request& req) {
  const std::string* range = req.header("Range");
  if (range == nullptr || !starts_with(*range, "bytes=")) return 0;
  try {
    return std::stoll(range->substr(6));
  } catch (...) {
    return 0;
  }
}

bool send_file(connection& conn, const request& req, const video& v) {
  std::ifstream in(v.file, std::ios::binary);
  if (!in) return gf::loopback::send_body(conn, 404, "Not found\n");
  const std::int64_t start = range_start(req);
  if (start > v.size) return gf::loopback::send_body(conn, 416, "");
  gf::loopback::header_list headers{{"Content-Type", "application/octet-stream"},
                                    {"Content-Length", std::to_string(v.size - start)},
                                    {"Accept-Ranges", "bytes"}};
  if (start > 0)
    headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                              std::to_string(v.size - 1) + "/" + std::to_string(v.size));
  if (!conn.send(gf::loopback::status_head(start > 0 ? 206 : 200, headers))) return false;
  in.seekg(start);
  std::vector<char> buffer(64 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0 && !conn.send({buffer.data(), static_cast<std::size_t>(in.gcount())})) return false;
  }
  return true;
}

void answer_stream(connection& conn, const request& req, const video& v) {
  switch (v.mode) {
    case stream_mode::unreachable:
      conn.close();
      return;
    case stream_mode::stall: {
      const auto half = static_cast<std::uint64_t>(v.size / 2);
      if (conn.send(gf::loopback::status_head(200, {{"Content-Length", std::to_string(v.size)}})) &&
          gf::loopback::send_pattern(conn, 0, half))
        conn.hold();
      return;
    }
    case stream_mode::trickle: {
      const auto total = static_cast<std::uint64_t>(v.size);
      std::uint64_t sent = 0;
      if (!conn.send(gf::loopback::status_head(200, {{"Content-Length", std::to_string(total)}}))) return;
      for (int i = 0; i < 20 && sent + 1024 <= total; ++i, sent += 1024)
        if (!gf::loopback::send_pattern(conn, sent, 1024) || !conn.pause(std::chrono::milliseconds(100)))
          return;
      gf::loopback::send_pattern(conn, sent, total - sent);
      return;
    }
    case stream_mode::normal:
      if (!v.file.empty())
        send_file(conn, req, v);
      else
        gf::loopback::send_ranged(conn, req, static_cast<std::uint64_t>(v.size));
      return;
  }
}

}  // namespace

std::string query_value(const std::string& target, const std::string& key) {
  const auto question = target.find('?');
  if (question == std::string::npos) return "";
  std::size_t at = question + 1;
  while (at <= target.size()) {
    const auto end = std::min(target.find('&', at), target.size());
    const std::string pair = target.substr(at, end - at);
    if (starts_with(pair, (key + "=").c_str())) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return "";
}

void service::answer(const request& req, connection& conn) const {
  const std::string path = path_of(req.target);
  const auto html = gf::loopback::header_list{{"Content-Type", "text/html; charset=utf-8"}};
  const auto text = gf::loopback::header_list{{"Content-Type", "application/x-www-form-urlencoded"}};
  if (starts_with(path, "/get_video_info?")) {
    const auto v = videos_.find(form_unescape(query_value(path, "video_id")));
    const std::string body =
        v ? videos_.video_info_answer(*v, origin_)
          : "status=fail&errorcode=100&reason=" + form_escape("This video does not exist.");
    gf::loopback::send_body(conn, 200, body, true, text);
  } else if (starts_with(path, "/results?")) {
    gf::loopback::send_body(conn, 200, videos_.results_page(form_unescape(query_value(path, "search_query"))),
                            true, html);
  } else if (starts_with(path, "/videoplayback?")) {
    const auto v = videos_.find(query_value(path, "id"));
    if (v)
      answer_stream(conn, req, *v);
    else
      gf::loopback::send_body(conn, 404, "Not found\n");
  } else {
    gf::loopback::send_body(conn, 404, "Not found\n");
  }
}

running_service::running_service(const std::string& media_folder)
    : server_([this](const request& req, connection& conn) {
        if (const service* s = ready_.load()) s->answer(req, conn);
      }) {
  service_.emplace(catalogue(media_folder), server_.origin());
  ready_.store(&*service_);
}

}  // namespace standin
