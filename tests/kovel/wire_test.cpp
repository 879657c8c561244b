// What each preparing export puts on the wire, byte for byte, with and without a proxy; the visitor
// cookie; and proxy refusals.
#include "kovel/Kv.h"
#include "tests/kovel/support.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace kovel_test;
using gf::loopback::server;
using kovel_test::PrintTo;

// Every request carries these lines, in this order, right after Host; they are compared byte for
// byte.
const std::string browser_headers =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Charset: *\r\n"
    "Accept-Language: *\r\n"
    "Connection: keep-alive\r\n"
    "User-Agent: Mozilla/5.0 (Windows NT 5.2; rv:2.0) Gecko/20100101 Firefox/4.0\r\n";

constexpr std::string_view cookie_prefix = "VISITOR_INFO1_LIVE=";

// "VISITOR_INFO1_LIVE=", eleven letters or digits, "; ".
bool is_cookie(std::string_view text) {
  // 13 is the eleven cookie characters plus the closing "; ", so a well-formed cookie is 19 + 13 =
  // 32 bytes.
  if (text.size() != cookie_prefix.size() + 13 || !text.starts_with(cookie_prefix) || !text.ends_with("; "))
    return false;
  for (char c : text.substr(cookie_prefix.size(), 11))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

void answer_ok(const gf::loopback::request&, gf::loopback::connection& conn) {
  gf::loopback::send_body(conn, 200, "ok");
}

// Replaces a well-formed visitor cookie by "<cookie>"; leaves anything else for the comparison to show.
std::string mask_cookie(std::string raw) {
  // Only the first occurrence is masked, so a second cookie would stay and break the comparison.
  std::size_t at = raw.find(cookie_prefix);
  std::size_t length = cookie_prefix.size() + 13;
  if (at != std::string::npos && is_cookie(std::string_view(raw).substr(at, length)))
    raw.replace(at, length, "<cookie>");
  return raw;
}

struct wire_case {
  const char* name;
  // Prepares h against the server; the result is checked to be a success.
  std::function<bool(kv_handle*, const server&)> prepare;
  std::function<std::string(const server&)> expected;
};

std::string port_of(const server& s) {
  return std::to_string(s.port());
}

// Info and search requests go through the proxy as absolute URLs to a fixed host, and any path
// given with the proxy is ignored. Stream requests use the origin form with the loopback Host when
// direct, and the absolute URL with its own host and port when proxied.
const wire_case wire_cases[] = {
    {"InfoThroughProxy",
     [](kv_handle* h, const server& s) {
       // kv_init and kv_proxy report success as 1; kv_init_search and kv_init_common report it as
       // 0.
       return kv_init(h, "abcDEF12345") == 1 && kv_proxy(h, s.origin().c_str()) == 1;
     },
     [](const server&) {
       return "GET http://www.youtube.com/get_video_info?video_id=abcDEF12345 HTTP/1.1\r\n"
              "Host: www.youtube.com\r\n" +
              browser_headers + "Set-Cookie: <cookie>\r\n\r\n";
     }},
    {"InfoThroughProxyWithPath",
     [](kv_handle* h, const server& s) {
       return kv_init(h, "x1") == 1 && kv_proxy(h, (s.origin() + "/some/path").c_str()) == 1;
     },
     [](const server&) {
       return "GET http://www.youtube.com/get_video_info?video_id=x1 HTTP/1.1\r\n"
              "Host: www.youtube.com\r\n" +
              browser_headers + "Set-Cookie: <cookie>\r\n\r\n";
     }},
    {"SearchThroughProxyAfterInfo",
     [](kv_handle* h, const server& s) {
       handle_ptr info = new_handle();  // builds the cookie if this process has none yet
       return kv_init(info.get(), "abcDEF12345") == 1 && kv_init_search(h, "cats+and+dogs") == 0 &&
              kv_proxy(h, s.origin().c_str()) == 1;
     },
     [](const server&) {
       return "GET http://www.youtube.com/results?search_query=cats+and+dogs&aq=f HTTP/1.1\r\n"
              "Host: www.youtube.com\r\n" +
              browser_headers + "Set-Cookie: <cookie>\r\n\r\n";
     }},
    {"StreamDirect",
     [](kv_handle* h, const server& s) {
       return kv_init_common(h, (s.origin() + "/videoplayback?id=7&itag=18").c_str()) == 0;
     },
     [](const server& s) {
       return "GET /videoplayback?id=7&itag=18 HTTP/1.1\r\nHost: 127.0.0.1:" + port_of(s) + "\r\n" +
              browser_headers + "\r\n";
     }},
    {"StreamDirectWithRange",
     [](kv_handle* h, const server& s) {
       if (kv_init_common(h, (s.origin() + "/v").c_str()) != 0) return false;
       // The Range line follows the browser headers, with an open end after the offset.
       kv_set_range(h, "1000");
       return true;
     },
     [](const server& s) {
       return "GET /v HTTP/1.1\r\nHost: 127.0.0.1:" + port_of(s) + "\r\n" + browser_headers +
              "Range: bytes=1000-\r\n\r\n";
     }},
    {"StreamThroughProxy",
     [](kv_handle* h, const server& s) {
       return kv_init_common(h, "http://r3.stream.invalid/videoplayback?id=7") == 0 &&
              kv_proxy(h, s.origin().c_str()) == 1;
     },
     [](const server&) {
       return "GET http://r3.stream.invalid/videoplayback?id=7 HTTP/1.1\r\nHost: r3.stream.invalid\r\n" +
              browser_headers + "\r\n";
     }},
    {"StreamThroughProxyWithRange",
     [](kv_handle* h, const server& s) {
       if (kv_init_common(h, "http://r3.stream.invalid:8080/v") != 0 || kv_proxy(h, s.origin().c_str()) != 1)
         return false;
       kv_set_range(h, "5");
       kv_set_range(h, "77");  // set again: same place, new value
       return true;
     },
     [](const server&) {
       return "GET http://r3.stream.invalid:8080/v HTTP/1.1\r\nHost: r3.stream.invalid:8080\r\n" +
              browser_headers + "Range: bytes=77-\r\n\r\n";
     }},
};

class WireFormat : public testing::TestWithParam<wire_case> {};

TEST_P(WireFormat, RequestBytesAreExact) {
  server s(answer_ok);
  ASSERT_TRUE(s.listening());
  handle_ptr h = new_handle();
  ASSERT_TRUE(GetParam().prepare(h.get(), s));
  int32_t length = 0;
  const char* body = nullptr;
  ASSERT_EQ(kv_do(h.get(), &length, &body), 0);
  EXPECT_EQ(std::string(body, static_cast<std::size_t>(length)), "ok");
  auto received = s.requests();
  // Exactly one request may reach the server; a retry or an extra request fails this count.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(mask_cookie(received[0].raw), GetParam().expected(s));
}

INSTANTIATE_TEST_SUITE_P(Exports, WireFormat, testing::ValuesIn(wire_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// The probe runs, in a fresh process: a search, two video information requests, a search; and prints
// the "Set-Cookie" line of each.
std::vector<std::string> run_probe() {
  std::vector<std::string> lines;
  // KOVEL_COOKIE_PROBE is the probe's command. If it cannot be started, the list stays empty and
  // the size checks fail.
  FILE* out = ::popen(KOVEL_COOKIE_PROBE, "r");
  if (out == nullptr) return lines;
  char line[256];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  // A nonzero exit status from the probe fails the test.
  EXPECT_EQ(::pclose(out), 0);
  return lines;
}

TEST(VisitorCookie, EmptyUntilFirstInfoThenFixedForTheProcess) {
  auto lines = run_probe();
  ASSERT_EQ(lines.size(), 4u);
  // Before the first video information request the cookie is empty; after it, the cookie must stay
  // the same for the rest of the process.
  EXPECT_EQ(lines[0], "Set-Cookie:");
  // 12 skips "Set-Cookie: ".
  ASSERT_TRUE(lines[1].starts_with("Set-Cookie: ") && is_cookie(std::string_view(lines[1]).substr(12)))
      << lines[1];
  EXPECT_EQ(lines[2], lines[1]);
  EXPECT_EQ(lines[3], lines[1]);
}

TEST(VisitorCookie, DiffersInTheNextProcess) {
  auto first = run_probe();
  // The seed counts milliseconds; make sure the second process starts in a later one.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = run_probe();
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  // Only the first cookie of each process is compared, since the later lines are checked elsewhere
  // to equal it.
  EXPECT_NE(first[1], second[1]);
}

// A refused proxy leaves the request with no proxy at all, even when one was set before.
class ProxyRefused : public testing::TestWithParam<const char*> {};

TEST_P(ProxyRefused, ResultIsMinusOneAndRequestGoesDirect) {
  server direct(answer_ok);
  server proxy(answer_ok);
  ASSERT_TRUE(direct.listening() && proxy.listening());
  handle_ptr h = new_handle();
  ASSERT_EQ(kv_init_common(h.get(), (direct.origin() + "/direct").c_str()), 0);
  // A valid proxy is set first, so the refusal must also clear it.
  ASSERT_EQ(kv_proxy(h.get(), proxy.origin().c_str()), 1);
  EXPECT_EQ(kv_proxy(h.get(), GetParam()), -1);
  int32_t length = 0;
  const char* body = nullptr;
  ASSERT_EQ(kv_do(h.get(), &length, &body), 0);
  EXPECT_EQ(proxy.request_count(), 0u);
  auto received = direct.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/direct");
}

// The refused values: no scheme, no host, an empty, out-of-range, non-numeric or zero port, and an
// empty scheme name.
INSTANTIATE_TEST_SUITE_P(Malformed, ProxyRefused,
                         testing::Values("127.0.0.1:8080", "proxy.invalid", "http://", "http://:8080",
                                         "http:///path", "http://proxy.invalid:",
                                         "http://proxy.invalid:123456", "http://proxy.invalid:80a",
                                         "http://proxy.invalid:0", "://proxy.invalid"));

}  // namespace
