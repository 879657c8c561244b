// Ready-made answers for loopback handlers. Generated bodies follow pattern.h, so a client can check
// every byte of what it saved.
#pragma once

#include "tools/loopback/pattern.h"
#include "tools/loopback/server.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gf::loopback {

using header_list = std::vector<std::pair<std::string, std::string>>;

// "HTTP/1.1 <status> <reason>\r\n" + headers + "\r\n".
std::string status_head(int status, const header_list& headers = {});

// A whole body with "Content-Length" (or, without it, ended by closing the connection).
bool send_body(connection& conn, int status, std::string_view body, bool with_length = true,
               const header_list& extra = {});
// A body in chunked transfer coding, `chunk` bytes per chunk, each chunk its own write.
bool send_chunked(connection& conn, std::string_view body, std::size_t chunk);
// Pattern bytes [offset, offset + count) made on the fly, `piece` bytes per write; body bytes only.
bool send_pattern(connection& conn, std::uint64_t offset, std::uint64_t count, std::size_t piece = 64 * 1024);
// A 200 answer with a generated body of `size` bytes.
bool send_generated(connection& conn, std::uint64_t size, bool with_length = true,
                    std::size_t piece = 64 * 1024);
// The "Range" header of a request; one range "bytes=N-" or "bytes=N-M" (M >= N) is understood.
struct asked_range {
  enum form_t { none, from_offset, malformed } form = none;
  std::uint64_t from = 0;
  std::uint64_t last = UINT64_MAX;  // the last byte asked for; UINT64_MAX for the open form
  // The last byte an answer of a body of `total` bytes sends.
  std::uint64_t last_of(std::uint64_t total) const { return last < total ? last : total - 1; }
};
asked_range asked_range_of(const request& req);
// Answers a malformed range (400) or one that starts at or past `total` (416); false when neither.
bool refuse_range(connection& conn, const asked_range& asked, std::uint64_t total);

// Starts an answer with a body of `total` bytes that honours "Range: bytes=N-" and "bytes=N-M": sends
// the head of a 200 (whole body) or a 206 (from byte N, to M or the end) answer, with `extra` headers last, and returns the first body byte
// to send. A range past the end (416) or of another form (400) is answered whole here; then, as when the
// connection fails, there is nothing to return.
// Returns the body bytes to send.
struct body_range {
  std::uint64_t from, count;
};
std::optional<body_range> start_range_answer(connection& conn, const request& req, std::uint64_t total,
                                             const header_list& extra = {});
// start_range_answer for callers that send to the end: the first body byte.
std::optional<std::uint64_t> start_ranged(connection& conn, const request& req, std::uint64_t total,
                                          const header_list& extra = {});
// start_ranged, then the generated body of the range asked for.
bool send_ranged(connection& conn, const request& req, std::uint64_t total);
bool send_redirect(connection& conn, int status, std::string_view location);
// A status line that is not HTTP, then a short body.
bool send_malformed_status(connection& conn);

}  // namespace gf::loopback
