// The loopback server on its own: what it records, what its answers look like, and that stopping
// it never waits for a stalled handler.
#include "tests/support/loopback_client.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace gf::loopback;
using namespace std::chrono_literals;

using gf::test::talk;

// The handler answers every request with the same 5-byte body, and the expected text shows that
// send_body adds the Content-Type, Connection: close and Content-Length heads itself.
TEST(Loopback, RecordsTheRequestAsReceived) {
  server s([](const request&, connection& conn) { send_body(conn, 200, "hello"); });
  ASSERT_TRUE(s.listening());
  // The target is in absolute form and Set-Cookie has an empty value, so the checks below show
  // that the target is recorded whole and that an empty header still counts as present.
  const std::string sent =
      "GET http://www.youtube.com/x?y=1 HTTP/1.1\r\nHost: www.youtube.com\r\nSet-Cookie:\r\n\r\n";
  EXPECT_EQ(talk(s, sent),
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
            "Content-Length: 5\r\n\r\nhello");
  // requests() returns what the server has recorded so far, and one exchange must leave exactly
  // one entry.
  auto received = s.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].raw, sent);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "http://www.youtube.com/x?y=1");
  // The lookup uses "host" for a header sent as "Host", so names match regardless of case; the
  // pointer is asserted non-null before it is dereferenced, since null means absent.
  ASSERT_NE(received[0].header("host"), nullptr);
  EXPECT_EQ(*received[0].header("host"), "www.youtube.com");
  // An empty value comes back as a pointer to "", which keeps "sent with no value" apart from "not
  // sent" (nullptr).
  ASSERT_NE(received[0].header("Set-Cookie"), nullptr);
  EXPECT_EQ(*received[0].header("Set-Cookie"), "");
}

// One row of the parameterised range test; name becomes the suffix of the generated test name.
struct range_case {
  const char* name;
  std::string range;  // the request's Range value; empty: none
  std::string expected;
};

// The body size that send_ranged serves in every case, so the expected byte counts are easy to
// trace, e.g. "bytes=10-" leaves 100 - 10 = 90 bytes.
const std::uint64_t total = 100;
const range_case range_cases[] = {
    {"Whole", "",
     status_head(
         200,
         {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}, {"Content-Length", "100"}}) +
         pattern(0, 100)},
    {"FromOffset", "bytes=10-",
     status_head(206, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "90"},
                       {"Content-Range", "bytes 10-99/100"}}) +
         pattern(10, 90)},
    {"PastTheEnd", "bytes=100-",
     status_head(416, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "0"},
                       {"Content-Range", "bytes */100"}})},
    {"Closed", "bytes=10-19",
     status_head(206, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "10"},
                       {"Content-Range", "bytes 10-19/100"}}) +
         pattern(10, 10)},
    {"ClosedPastTheEnd", "bytes=90-150",
     status_head(206, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "10"},
                       {"Content-Range", "bytes 90-99/100"}}) +
         pattern(90, 10)},
    {"EndBeforeStart", "bytes=20-10",
     status_head(400, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "9"}}) +
         "bad range"},
    {"SuffixRange", "bytes=-10",
     status_head(400, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "9"}}) +
         "bad range"},
    {"TwoRanges", "bytes=0-1,5-",
     status_head(400, {{"Content-Type", "application/octet-stream"},
                       {"Connection", "close"},
                       {"Content-Length", "9"}}) +
         "bad range"},
};

class Ranges : public testing::TestWithParam<range_case> {};

TEST_P(Ranges, AnswerTheBytesAsked) {
  // Each case starts its own server, so no recorded state carries over between cases.
  server s([](const request& req, connection& conn) { send_ranged(conn, req, total); });
  ASSERT_TRUE(s.listening());
  std::string request = "GET /v HTTP/1.1\r\nHost: a\r\n";
  // An empty range means no Range header at all, which is the "Whole" case answered with 200.
  if (!GetParam().range.empty()) request += "Range: " + GetParam().range + "\r\n";
  EXPECT_EQ(talk(s, request + "\r\n"), GetParam().expected);
}

// The lambda makes each case's name the test suffix, e.g.
// Answers/Ranges.AnswerTheBytesAsked/FromOffset.
INSTANTIATE_TEST_SUITE_P(Answers, Ranges, testing::ValuesIn(range_cases),
                         [](const auto& each) { return std::string(each.param.name); });

TEST(Loopback, StopWakesStalledHandlers) {
  // One handler blocks in hold() and the other in pause(1h); stop() has to end both without
  // waiting out the hour, or the test hangs.
  server s([](const request& req, connection& conn) {
    if (req.target == "/hold")
      conn.hold();
    else
      conn.pause(1h);
  });
  ASSERT_TRUE(s.listening());
  // Raw sockets are used because neither handler ever answers, so the client must send without
  // waiting for a reply.
  int fds[2];
  for (int i = 0; i < 2; ++i) {
    fds[i] = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fds[i], reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string text = std::string("GET ") + (i == 0 ? "/hold" : "/pause") + " HTTP/1.1\r\n\r\n";
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a short send fails
    // the test.
    ASSERT_EQ(::send(fds[i], text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // Waits until the server has received both requests, so stop() runs while both handlers are
  // stalled rather than before they start.
  ASSERT_TRUE(s.wait_for_requests(2, 60s));
  s.stop();  // returns only once both handlers have ended
  // The client sockets are closed only after stop() has returned, so it is stop and not a closed
  // peer that ends the handlers.
  for (int fd : fds) ::close(fd);
}

TEST(Loopback, PatternChangesWithEveryBlock) {
  // A body shifted by whole 64 KiB blocks must not pass for the original, also not by the strides a
  // 32-bit slip in a client makes.
  for (std::uint64_t shift : {1ull << 16, 1ull << 24, 1ull << 31, 1ull << 32, 1ull << 40})
    for (std::uint64_t at : {0ull, 5ull << 16, 3ull << 32})
      EXPECT_NE(pattern(at, 1000), pattern(at + shift, 1000)) << at << " + " << shift;
  // The pattern at an offset is the same whether made in one call or in two, here split at a 64
  // KiB block boundary above 2^32, since 65530 + 6 = 65536.
  EXPECT_EQ(pattern((1ull << 32) + 65530, 12), pattern((1ull << 32) + 65530, 6) + pattern((1ull << 32) + 65536, 6));
  // pattern_mismatch returns how many leading bytes match the pattern from the given start:
  // offset-0 data checked as if it began at 1 fails at once (0), and a full match returns the size
  // (3000).
  EXPECT_EQ(pattern_mismatch(1, pattern(0, 100)), 0u);
  EXPECT_EQ(pattern_mismatch(70000, pattern(70000, 3000)), 3000u);
}

}  // namespace
