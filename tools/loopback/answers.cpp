/*
 * Builds the HTTP/1.1 answers that loopback handlers write to a connection. status_head makes the
 * status line and headers; send_body, send_chunked and send_generated add a body, and
 * send_generated and send_ranged take it from send_pattern, so it is pattern bytes. Range requests
 * take one path: asked_range_of reads the header, refuse_range answers a malformed range or one
 * past the end, and start_range_answer writes the 200 or 206 head and returns the stretch still to
 * send. Each sender here announces "Connection: close", so the body is never followed by another
 * answer.
 */
#include "tools/loopback/answers.h"

#include <algorithm>
#include <charconv>

namespace gf::loopback {
namespace {

// Codes not listed still get a reason word, so the status line always has three parts.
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
  // For example, status_head(404, {{"A", "b"}}) gives "HTTP/1.1 404 Not Found\r\nA: b\r\n\r\n";
  // headers keep the order of the list.
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

bool send_body(connection& conn, int status, std::string_view body, bool with_length,
               const header_list& extra) {
  // The default headers come first and `extra` is appended without checking for duplicates, so an
  // extra "Content-Type" makes a second header rather than replacing this one.
  header_list headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  if (with_length) headers.emplace_back("Content-Length", std::to_string(body.size()));
  headers.insert(headers.end(), extra.begin(), extra.end());
  // Head and body go out in one send call, so a failure anywhere reports false once.
  std::string whole = status_head(status, headers);
  whole += body;
  return conn.send(whole);
}

bool send_chunked(connection& conn, std::string_view body, std::size_t chunk) {
  // A chunk size of 0 becomes 1; otherwise n would be 0 and the loop would never shorten the body.
  chunk = std::max<std::size_t>(chunk, 1);
  if (!conn.send(status_head(200, {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}}))) return false;
  char size_text[32];
  while (!body.empty()) {
    std::size_t n = std::min(chunk, body.size());
    // The size is written in lowercase hexadecimal with no prefix, e.g. 300 bytes becomes "12c";
    // 32 characters hold any 64-bit value.
    auto end = std::to_chars(size_text, size_text + sizeof size_text, n, 16).ptr;
    std::string piece(size_text, end);
    piece += "\r\n";
    piece += body.substr(0, n);
    piece += "\r\n";
    if (!conn.send(piece)) return false;
    body.remove_prefix(n);
  }
  // The zero-size chunk with an empty trailer ends the body.
  return conn.send("0\r\n\r\n");
}

bool send_pattern(connection& conn, std::uint64_t offset, std::uint64_t count, std::size_t piece) {
  // The buffer is made once and reused for every write; a piece of 0 is raised to 1 so the loop
  // always advances.
  std::string buffer(std::max<std::size_t>(piece, 1), '\0');
  while (count > 0) {
    // n never exceeds buffer.size(), so narrowing it to size_t loses nothing.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    fill_pattern(offset, std::span<char>(buffer.data(), n));
    if (!conn.send(std::string_view(buffer.data(), n))) return false;
    // The offset moves with each write, so the stream continues the pattern. For example, offset
    // 100, count 70000 and piece 65536 write 65536 bytes from 100, then 4464 from 65636.
    offset += n;
    count -= n;
  }
  return true;
}

bool send_generated(connection& conn, std::uint64_t size, bool with_length, std::size_t piece) {
  header_list headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  if (with_length) headers.emplace_back("Content-Length", std::to_string(size));
  // With &&, no body follows a head that failed to send.
  return conn.send(status_head(200, headers)) && send_pattern(conn, 0, size, piece);
}

// A missing header gives form none. Only the lowercase "bytes=" prefix is accepted, and whitespace
// is not skipped.
asked_range asked_range_of(const request& req) {
  const std::string* range = req.header("Range");
  if (range == nullptr) return {};
  std::string_view text = *range;
  if (!text.starts_with("bytes=")) return {asked_range::malformed, 0};
  text.remove_prefix(6);
  const std::size_t dash = text.find('-');
  // Digits only, none missing unless `optional`, and no overflow.
  auto number = [](std::string_view digits, std::uint64_t& value, bool optional) {
    if (digits.empty()) return optional;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check rejects trailing text, so "bytes=0-1,5-6" (several ranges) is malformed.
    // from_chars reports overflow as an error.
    return error == std::errc() && end == digits.data() + digits.size();
  };
  // When the part after the dash is empty, number returns true without writing, so last keeps its
  // default UINT64_MAX and marks the open form.
  asked_range asked{asked_range::from_offset, 0};
  // "bytes=-500" (no start), "bytes=5" (no dash) and "bytes=9-3" (end before start) are all
  // malformed.
  if (dash == std::string_view::npos || !number(text.substr(0, dash), asked.from, false) ||
      !number(text.substr(dash + 1), asked.last, true) || asked.last < asked.from)
    return {asked_range::malformed, 0};
  return asked;
}

// True means an answer was written, whether or not the send succeeded. A range that ends past
// `total` is not refused here; last_of clips it.
bool refuse_range(connection& conn, const asked_range& asked, std::uint64_t total) {
  if (asked.form == asked_range::malformed) {
    send_body(conn, 400, "bad range");
    return true;
  }
  // Because any start is at or past a total of 0, last_of is never reached with total 0, where
  // total - 1 would wrap.
  if (asked.form == asked_range::from_offset && asked.from >= total) {
    send_body(conn, 416, "", true, {{"Content-Range", "bytes */" + std::to_string(total)}});
    return true;
  }
  return false;
}

std::optional<body_range> start_range_answer(connection& conn, const request& req, std::uint64_t total,
                                             const header_list& extra) {
  const asked_range asked = asked_range_of(req);
  if (refuse_range(conn, asked, total)) return std::nullopt;
  header_list headers = {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}};
  const bool ranged = asked.form == asked_range::from_offset;
  const std::uint64_t from = ranged ? asked.from : 0;
  // With total 1000: "bytes=200-" and "bytes=200-5000" both give count 800 and "bytes
  // 200-999/1000"; "bytes=200-299" gives count 100.
  const std::uint64_t count = ranged ? asked.last_of(total) + 1 - from : total;
  headers.emplace_back("Content-Length", std::to_string(count));
  if (ranged)
    headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                              std::to_string(from + count - 1) + "/" + std::to_string(total));
  headers.insert(headers.end(), extra.begin(), extra.end());
  // The status is 206 only for a honoured range; no header, or form none, gets 200 with the whole
  // body.
  if (!conn.send(status_head(ranged ? 206 : 200, headers))) return std::nullopt;
  return body_range{from, count};
}

std::optional<std::uint64_t> start_ranged(connection& conn, const request& req, std::uint64_t total,
                                          const header_list& extra) {
  const auto body = start_range_answer(conn, req, total, extra);
  if (!body) return std::nullopt;
  return body->from;
}

bool send_ranged(connection& conn, const request& req, std::uint64_t total) {
  const auto body = start_range_answer(conn, req, total);
  // The body starts at the pattern offset of the range, so each byte matches its place in the
  // whole stream.
  return body && send_pattern(conn, body->from, body->count);
}

bool send_redirect(connection& conn, int status, std::string_view location) {
  return send_body(conn, status, "moved", true, {{"Location", std::string(location)}});
}

bool send_malformed_status(connection& conn) {
  // Content-Length 5 matches "hello"; only the protocol token of the status line differs from
  // HTTP/1.1.
  return conn.send("HTPT/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
}

}  // namespace gf::loopback
