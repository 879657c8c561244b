#include "tools/standin/service.h"

#include <algorithm>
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

bool send_file(connection& conn, const request& req, const video& v) {
  std::ifstream in(v.file, std::ios::binary);
  if (!in) return gf::loopback::send_body(conn, 404, "Not found\n");
  const auto total = static_cast<std::uint64_t>(v.size);
  const auto from = gf::loopback::start_ranged(conn, req, total, {{"Accept-Ranges", "bytes"}});
  if (!from) return false;
  in.seekg(static_cast<std::streamoff>(*from));
  // Never more than the head announced, even if the file has grown since it was listed.
  std::uint64_t left = total - *from;
  std::vector<char> buffer(64 * 1024);
  while (left > 0 && in) {
    in.read(buffer.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size())));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0 || !conn.send({buffer.data(), got})) return false;
    left -= got;
  }
  return left == 0;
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
    if (pair.starts_with((key + "=").c_str())) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return "";
}

void service::answer(const request& req, connection& conn) const {
  const std::string path = path_of(req.target);
  const auto html = gf::loopback::header_list{{"Content-Type", "text/html; charset=utf-8"}};
  const auto text = gf::loopback::header_list{{"Content-Type", "application/x-www-form-urlencoded"}};
  if (path.starts_with("/get_video_info?")) {
    const auto v = videos_.find(form_unescape(query_value(path, "video_id")));
    const std::string body =
        v ? videos_.video_info_answer(*v, origin_)
          : "status=fail&errorcode=100&reason=" + form_escape("This video does not exist.");
    gf::loopback::send_body(conn, 200, body, true, text);
  } else if (path.starts_with("/results?")) {
    gf::loopback::send_body(conn, 200, videos_.results_page(form_unescape(query_value(path, "search_query"))),
                            true, html);
  } else if (path.starts_with("/videoplayback?")) {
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
