#include "tools/loopback/answers.h"

#include <algorithm>
#include <charconv>

namespace gf::loopback {
namespace {

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

std::string status_head(int status, const header_list& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

bool send_body(connection& conn, int status, std::string_view body, bool with_length,
               const header_list& extra) {
  header_list headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  if (with_length) headers.emplace_back("Content-Length", std::to_string(body.size()));
  headers.insert(headers.end(), extra.begin(), extra.end());
  std::string whole = status_head(status, headers);
  whole += body;
  return conn.send(whole);
}

bool send_chunked(connection& conn, std::string_view body, std::size_t chunk) {
  chunk = std::max<std::size_t>(chunk, 1);
  if (!conn.send(status_head(200, {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}}))) return false;
  char size_text[32];
  while (!body.empty()) {
    std::size_t n = std::min(chunk, body.size());
    auto end = std::to_chars(size_text, size_text + sizeof size_text, n, 16).ptr;
    std::string piece(size_text, end);
    piece += "\r\n";
    piece += body.substr(0, n);
    piece += "\r\n";
    if (!conn.send(piece)) return false;
    body.remove_prefix(n);
  }
  return conn.send("0\r\n\r\n");
}

bool send_pattern(connection& conn, std::uint64_t offset, std::uint64_t count, std::size_t piece) {
  std::string buffer(std::max<std::size_t>(piece, 1), '\0');
  while (count > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    fill_pattern(offset, std::span<char>(buffer.data(), n));
    if (!conn.send(std::string_view(buffer.data(), n))) return false;
    offset += n;
    count -= n;
  }
  return true;
}

bool send_generated(connection& conn, std::uint64_t size, bool with_length, std::size_t piece) {
  header_list headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  if (with_length) headers.emplace_back("Content-Length", std::to_string(size));
  return conn.send(status_head(200, headers)) && send_pattern(conn, 0, size, piece);
}

asked_range asked_range_of(const request& req) {
  const std::string* range = req.header("Range");
  if (range == nullptr) return {};
  std::string_view digits = *range;
  const bool open_range = digits.starts_with("bytes=") && digits.ends_with('-');
  if (open_range) digits = digits.substr(6, digits.size() - 7);
  const char* digits_end = digits.data() + digits.size();
  std::uint64_t from = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits_end, from);
  if (!open_range || error != std::errc() || end != digits_end) return {asked_range::malformed, 0};
  return {asked_range::from_offset, from};
}

bool refuse_range(connection& conn, const asked_range& asked, std::uint64_t total) {
  if (asked.form == asked_range::malformed) {
    send_body(conn, 400, "bad range");
    return true;
  }
  if (asked.form == asked_range::from_offset && asked.from >= total) {
    send_body(conn, 416, "", true, {{"Content-Range", "bytes */" + std::to_string(total)}});
    return true;
  }
  return false;
}

std::optional<std::uint64_t> start_ranged(connection& conn, const request& req, std::uint64_t total,
                                          const header_list& extra) {
  const asked_range asked = asked_range_of(req);
  if (refuse_range(conn, asked, total)) return std::nullopt;
  header_list headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  const std::uint64_t from = asked.form == asked_range::from_offset ? asked.from : 0;
  headers.emplace_back("Content-Length", std::to_string(total - from));
  if (asked.form == asked_range::from_offset)
    headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(total - 1) +
                                              "/" + std::to_string(total));
  headers.insert(headers.end(), extra.begin(), extra.end());
  if (!conn.send(status_head(asked.form == asked_range::from_offset ? 206 : 200, headers))) return std::nullopt;
  return from;
}

bool send_ranged(connection& conn, const request& req, std::uint64_t total) {
  const auto from = start_ranged(conn, req, total);
  return from && send_pattern(conn, *from, total - *from);
}

bool send_redirect(connection& conn, int status, std::string_view location) {
  return send_body(conn, status, "moved", true, {{"Location", std::string(location)}});
}

bool send_malformed_status(connection& conn) {
  return conn.send("HTPT/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
}

}  // namespace gf::loopback
