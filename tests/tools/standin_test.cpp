// The stand-in service speaks the service's formats: our parsers read its answers, and its streams
// honour byte ranges, whether they come from files or are generated.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "glimmerfetch/parsing/Parser.h"
#include "kovel/Kv.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/standin/catalogue.h"
#include "tools/standin/service.h"

namespace {

using gf::test::talk;

// The parts of a raw answer that the stream tests compare.
struct answer_parts {
  std::string status;         // "HTTP/1.1 206 Partial Content"
  std::string length;         // the Content-Length value, or "" when none
  std::string content_range;  // the Content-Range value, or "" when none
  std::string body;
};

// Searching for CR LF plus "name: " matches only a whole header name at the start of a line, and
// case must match exactly; the value starts after the name and the four characters CR, LF, colon
// and space, e.g. 14 + 4 = 18 past the CR for Content-Length. An absent header gives "", just like
// an empty value.
std::string header_value(const std::string& head, const std::string& name) {
  const auto at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const auto from = at + name.size() + 4;
  // When no CR LF follows the value, find gives npos and substr takes the rest of the head.
  return head.substr(from, head.find("\r\n", from) - from);
}

answer_parts parts_of(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  // The head keeps its last header's CR LF (end + 2), so header_value can find where that last
  // value ends; an answer with no blank line is taken as all head with an empty body.
  const std::string head = answer.substr(0, end == std::string::npos ? answer.size() : end + 2);
  return {head.substr(0, head.find("\r\n")), header_value(head, "Content-Length"),
          header_value(head, "Content-Range"), end == std::string::npos ? "" : answer.substr(end + 4)};
}

// The parts of the service's answer to a stream request for `id`, with a Range value unless `range` is empty.
answer_parts ask_stream(const standin::running_service& service, const std::string& id,
                        const std::string& range = "") {
  // The same stream request shape is used by every stream test, so only the id and the optional
  // Range header vary.
  std::string request = "GET /videoplayback?id=" + id + "&itag=18 HTTP/1.1\r\nHost: x\r\n";
  if (!range.empty()) request += "Range: " + range + "\r\n";
  // talk sends the request to the service's server and returns the raw answer, which parts_of then
  // splits.
  return parts_of(talk(service.server(), request + "\r\n"));
}

class StandinTest : public gf::test::TempFolderTest {
 protected:
  // Each call replaces any earlier service; tests that serve files write them first and then
  // start, while start("") serves no media files.
  void start(const std::string& media) { service_ = std::make_unique<standin::running_service>(media); }
  // The body of the answer to a GET of `target` through the stand-in as a proxy.
  std::string get(const std::string& target, const std::string& extra_headers = "") {
    // The target may be an absolute URL, as a proxy receives, or a bare path; both go to the same
    // server.
    const std::string answer =
        talk(service_->server(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra_headers + "\r\n");
    const auto end = answer.find("\r\n\r\n");
    // The status line is kept for the assertions that follow; an answer with no CR LF leaves the
    // whole answer there.
    status_line_ = answer.substr(0, answer.find("\r\n"));
    return end == std::string::npos ? "" : answer.substr(end + 4);
  }

  // Held by pointer so that each test chooses when to start the service, after writing any files
  // it needs.
  std::unique_ptr<standin::running_service> service_;
  std::string status_line_;
};

TEST_F(StandinTest, VideoInformationParsesIntoItsStreams) {
  start("");
  gf::Parser parser;
  // The requested id and the title and body size checked below all carry the same size, 102400
  // bytes.
  parser.answer_text = get("http://www.youtube.com/get_video_info?video_id=sz000102400");
  EXPECT_NE(parser.answer_text.find("%25"), std::string::npos);  // the stream map is escaped twice
  gf::percent_decode_all(parser.answer_text);
  gf::data_pack pack;
  ASSERT_EQ(parser.parse_video_info(pack), gf::parse_ok);
  // The format fields are checked only after finish_video_info has run on the parsed pack.
  gf::finish_video_info(pack);

  EXPECT_EQ(pack.title, "Generated clip of 102400 bytes");
  EXPECT_EQ(pack.length_seconds, 125);
  ASSERT_EQ(pack.formats.size(), 3u);
  EXPECT_EQ(pack.formats[0].type, "video:webm");
  EXPECT_EQ(pack.formats[0].codecs, "vp8.0,+vorbis");
  EXPECT_EQ(pack.formats[0].resolution, "640x360");
  EXPECT_EQ(pack.formats[2].codecs, "no codec format");
  // The stream URL points back at the service's own origin, so the get below reaches the same
  // service.
  EXPECT_EQ(pack.formats[0].url,
            service_->origin() + "/videoplayback?id=sz000102400&itag=43&type=video/webm");

  // The stream address answers with the generated body.
  const std::string body = get(pack.formats[0].url);
  EXPECT_EQ(body.size(), 102400u);
  // The whole body matches the generated pattern from offset 0.
  EXPECT_EQ(gf::loopback::pattern_mismatch(0, body), body.size());
}

TEST_F(StandinTest, RefusedVideosCarryTheirErrorCode) {
  start("");
  const struct {
    const char* id;
    int result;
  } cases[] = {{"fail0000150", -150},
               {"fail0000002", -2},
               {"unknown0000", -100},
               {"nostatus000", -1},
               {"malformed00", -2}};
  for (const auto& c : cases) {
    gf::Parser parser;
    parser.answer_text = get(std::string("/get_video_info?video_id=") + c.id);
    gf::percent_decode_all(parser.answer_text);
    gf::data_pack pack;
    EXPECT_EQ(parser.parse_video_info(pack), c.result) << c.id;
  }
}

TEST_F(StandinTest, MediaFilesAreVideosServedWithRanges) {
  // An 11-character file stem becomes a video id; "short" is too short, and the search check below
  // shows it never appears as a video.
  write_file(path("abcdefghijk.mp4"), "0123456789");
  write_file(path("short.mp4"), "not a video: the name is no identifier");
  start(folder);

  gf::ParserSearch search;
  const std::string page = get("http://www.youtube.com/results?search_query=cats&aq=f");
  search.parse_results(page.data(), static_cast<int32_t>(page.size()));
  ASSERT_FALSE(search.results.empty());
  // A media file with no title line is listed with its id as its title.
  EXPECT_EQ(search.results[0], (std::pair<std::string, std::string>{"abcdefghijk", "abcdefghijk"}));
  for (const auto& [id, title] : search.results) EXPECT_NE(id, "short");

  const std::string stream = "/videoplayback?id=abcdefghijk&itag=18&type=video/mp4";
  EXPECT_EQ(get(stream), "0123456789");
  EXPECT_EQ(status_line_, "HTTP/1.1 200 OK");
  // Of a 10-byte file, "bytes=4-" gets "456789" under 206, while "bytes=10-" starts exactly at the
  // size and gets 416.
  EXPECT_EQ(get(stream, "Range: bytes=4-\r\n"), "456789");
  EXPECT_EQ(status_line_.substr(0, 12), "HTTP/1.1 206");
  get(stream, "Range: bytes=10-\r\n");
  EXPECT_EQ(status_line_.substr(0, 12), "HTTP/1.1 416");
}

TEST_F(StandinTest, TitlesFileNamesMediaVideos) {
  write_file(path("harbourDawn.webm"), "webm bytes");
  write_file(path("sourdough01.mp4"), "mp4 bytes");
  write_file(path("untitled_01.webm"), "no line for me");
  // Lines are "<id> [m:ss] <title>", ending in either CR LF or LF; the lines for "short" and for
  // "nofile00000", which has no file, make no video.
  write_file(path("titles.txt"),
             "harbourDawn 4:05 Morning Light over the Harbour - Timelapse\r\n"
             "sourdough01 Sourdough at Home: the Beginner's Guide\n"
             "short 1:00 an id that is too short\n"
             "nofile00000 0:30 a title without a file\n");
  start(folder);

  const struct {
    const char* id;
    const char* title;
    int length_seconds;
  } cases[] = {{"harbourDawn", "Morning Light over the Harbour - Timelapse", 245},
               {"sourdough01", "Sourdough at Home: the Beginner's Guide", 60},
               {"untitled_01", "untitled_01", 60}};
  for (const auto& c : cases) {
    gf::Parser parser;
    parser.answer_text = get(std::string("/get_video_info?video_id=") + c.id);
    gf::percent_decode_all(parser.answer_text);
    gf::data_pack pack;
    ASSERT_EQ(parser.parse_video_info(pack), gf::parse_ok) << c.id;
    gf::finish_video_info(pack);
    EXPECT_EQ(pack.title, c.title);
    EXPECT_EQ(pack.length_seconds, c.length_seconds) << c.id;
  }

  // Search lists the media files in id order, by their titles; a title without a file is no video.
  gf::ParserSearch search;
  // The query names only one title, yet all three files are listed, so the query does not filter
  // the results.
  const std::string page = get("http://www.youtube.com/results?search_query=harbour");
  search.parse_results(page.data(), static_cast<int32_t>(page.size()));
  ASSERT_GE(search.results.size(), 3u);
  EXPECT_EQ(search.results[0], (std::pair<std::string, std::string>{
                                   "harbourDawn", "Morning Light over the Harbour - Timelapse"}));
  EXPECT_EQ(search.results[1].first, "sourdough01");
  EXPECT_EQ(search.results[2].first, "untitled_01");
  gf::Parser parser;
  parser.answer_text = get("/get_video_info?video_id=nofile00000");
  gf::percent_decode_all(parser.answer_text);
  gf::data_pack pack;
  // A title line without a file is no video, so its information fails to parse with a negative
  // result.
  EXPECT_LT(parser.parse_video_info(pack), 0);
}


// A stream answer: which bytes of the pattern come back under which head, for each family of
// generated videos and each form of request.
struct stream_case {
  const char* name;
  std::string id;
  std::string range;  // the request's Range value; empty: none
  std::string status;
  std::string length;
  std::string content_range;  // "" when the answer must have none
  std::uint64_t body_from;    // the body is the pattern from here on
  std::uint64_t body_size;
};

// The digits after the family letter are the size; g honours ranges, o starts one byte early (400-
// becomes 399-999, 601 bytes), t announces a total of 1001 and serves 400-1000 for an open range,
// i ignores ranges with 200 and the whole body, and the three size cases announce Content-Length
// -1, 2^62 and 2^64 while still sending 1000 bytes.
const stream_case stream_cases[] = {
    {"Whole", "g0000001000", "", "HTTP/1.1 200 OK", "1000", "", 0, 1000},
    {"Rest", "g0000001000", "bytes=400-", "HTTP/1.1 206 Partial Content", "600", "bytes 400-999/1000", 400, 600},
    {"LastByte", "g0000001000", "bytes=999-", "HTTP/1.1 206 Partial Content", "1", "bytes 999-999/1000", 999, 1},
    {"ClosedRange", "g0000001000", "bytes=400-499", "HTTP/1.1 206 Partial Content", "100", "bytes 400-499/1000", 400,
     100},
    {"ClosedRangePastTheEnd", "g0000001000", "bytes=900-2000", "HTTP/1.1 206 Partial Content", "100",
     "bytes 900-999/1000", 900, 100},
    {"ClosedRangeOfAnotherStart", "o0000001000", "bytes=400-499", "HTTP/1.1 206 Partial Content", "101",
     "bytes 399-499/1000", 399, 101},
    {"ClosedRangeOfAnotherTotal", "t0000001000", "bytes=400-499", "HTTP/1.1 206 Partial Content", "100",
     "bytes 400-499/1001", 400, 100},
    {"PastTheEnd", "g0000001000", "bytes=1000-", "HTTP/1.1 416 Range Not Satisfiable", "0", "bytes */1000", 0, 0},
    {"BeyondTwoToThe33", "g8589934600", "bytes=8589934000-", "HTTP/1.1 206 Partial Content", "600",
     "bytes 8589934000-8589934599/8589934600", 8'589'934'000, 600},
    {"IgnoredRange", "i0000001000", "bytes=400-", "HTTP/1.1 200 OK", "1000", "", 0, 1000},
    {"IgnoredClosedRange", "i0000001000", "bytes=400-499", "HTTP/1.1 200 OK", "1000", "", 0, 1000},
    {"IgnoredRangePastTheEnd", "i0000001000", "bytes=5000-", "HTTP/1.1 200 OK", "1000", "", 0, 1000},
    {"OtherStart", "o0000001000", "bytes=400-", "HTTP/1.1 206 Partial Content", "601", "bytes 399-999/1000", 399, 601},
    {"OtherTotal", "t0000001000", "bytes=400-", "HTTP/1.1 206 Partial Content", "601", "bytes 400-1000/1001",
     400, 601},
    {"OtherTotalWithoutRange", "t0000001000", "", "HTTP/1.1 200 OK", "1000", "", 0, 1000},
    {"StallHonoursARange", "stall001000", "bytes=400-", "HTTP/1.1 206 Partial Content", "600",
     "bytes 400-999/1000", 400, 600},
    {"NegativeLength", "negsize0000", "", "HTTP/1.1 200 OK", "-1", "", 0, 1000},
    {"LengthOf2To62", "hugesize000", "", "HTTP/1.1 200 OK", "4611686018427387904", "", 0, 1000},
    {"LengthBeyond64Bits", "oversize000", "", "HTTP/1.1 200 OK", "18446744073709551616", "", 0, 1000},
};

// Makes gtest print a parameter as its name alone instead of a dump of the struct's bytes.
void PrintTo(const stream_case& c, std::ostream* out) { *out << c.name; }

class StandinStreams : public testing::TestWithParam<stream_case> {};

TEST_P(StandinStreams, AnswerWithThePatternBytesTheyAnnounce) {
  const stream_case& c = GetParam();
  // A default-constructed service serves no media folder, only generated videos.
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  const answer_parts got = ask_stream(service, c.id, c.range);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.length, c.length);
  EXPECT_EQ(got.content_range, c.content_range);
  EXPECT_EQ(got.body.size(), c.body_size);
  // All received bytes must match the pattern from body_from, e.g. a body from 8589934000 tests
  // offsets beyond 2^33.
  EXPECT_EQ(gf::loopback::pattern_mismatch(c.body_from, got.body), got.body.size());
}

INSTANTIATE_TEST_SUITE_P(Families, StandinStreams, testing::ValuesIn(stream_cases),
                         [](const auto& each) { return std::string(each.param.name); });

TEST(StandinIds, GeneratedIdsCarryTheirSize) {
  // The size is padded to ten digits after the family letter: 1000 becomes "T0000001000", and
  // 4295000000 already fills all ten.
  EXPECT_EQ(standin::generated_id('g', 4'295'000'000), "g4295000000");
  EXPECT_EQ(standin::generated_id('T', 1000), "T0000001000");
  // find parses the id back into a video; the capital G family is the one marked cut_until_ranged,
  // and the checks below hold it to its full size.
  const auto v = standin::catalogue().find(standin::generated_id('G', 8'589'934'600));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size, 8'589'934'600);
  EXPECT_TRUE(v->cut_until_ranged);
  // A non-digit inside the size part ("10x0") gives no video.
  EXPECT_FALSE(standin::catalogue().find("g00000010x0"));
}

TEST(StandinCut, FirstDownloadBreaksOffUntilARangeIsAsked) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  // Half the body under a head that announces all of it, again and again, until a range is asked.
  for (int i = 0; i < 2; ++i) {
    // Each request without a Range gets the full 1000 announced but only the first 500 bytes of
    // the pattern, as long as no range has been asked.
    const answer_parts cut = ask_stream(service, "O0000001000", "");
    EXPECT_EQ(cut.length, "1000");
    EXPECT_EQ(cut.body, gf::loopback::pattern(0, 500));
  }
  // The O family keeps o's one-byte-early start, so "bytes=500-" is answered from 499.
  EXPECT_EQ(ask_stream(service, "O0000001000", "bytes=500-").content_range, "bytes 499-999/1000");
  // After a ranged request the same video answers whole.
  EXPECT_EQ(ask_stream(service, "O0000001000", "").body, gf::loopback::pattern(0, 1000));
  // Each video keeps its own state.
  EXPECT_EQ(ask_stream(service, "G0000001000", "").body.size(), 500u);
}

TEST(StandinSize, AnnouncedSizeChangesTheSameStream) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  // The size change applies to this id only; the body stays the same pattern, now 1200 bytes long,
  // and ranges are cut against the new total.
  service.announce_size("g0000001000", 1200);
  const answer_parts whole = ask_stream(service, "g0000001000");
  EXPECT_EQ(whole.length, "1200");
  EXPECT_EQ(whole.body, gf::loopback::pattern(0, 1200));
  const answer_parts rest = ask_stream(service, "g0000001000", "bytes=1000-");
  EXPECT_EQ(rest.content_range, "bytes 1000-1199/1200");
}

// A connection with a stream request sent, left open: the caller reads or closes it.
int send_stream_request(const standin::running_service& service, const std::string& id,
                        const std::string& range = "") {
  // Same request as ask_stream, but the socket is returned open so the caller can stall it, close
  // it early or read it with a timeout.
  std::string text = "GET /videoplayback?id=" + id + "&itag=18 HTTP/1.1\r\nHost: x\r\n";
  if (!range.empty()) text += "Range: " + range + "\r\n";
  text += "\r\n";
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(service.server().port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect or short send the socket is closed and -1 is returned.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends a stream request and reads the answer until the service closes the connection or stays quiet
// for `quiet`; `closed` tells which.
struct exchange_result {
  answer_parts parts;
  bool closed = false;
};

// The quiet time tells a stalled answer from a finished one: a silence that long ends the read
// with closed still false.
exchange_result exchange(const standin::running_service& service, const std::string& id, const std::string& range,
                         std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
  const int fd = send_stream_request(service, id, range);
  std::string answer;
  exchange_result result;
  if (fd >= 0) {
    char buffer[4096];
    for (;;) {
      pollfd ready = {fd, POLLIN, 0};
      // A poll timeout or error stops reading without marking the connection closed.
      if (::poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // recv returns 0 when the service has closed the connection, and a negative value on an
      // error; both count as closed.
      if (n <= 0) {
        result.closed = true;
        break;
      }
      answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // Whatever arrived is split into parts, even a head without a body or nothing at all.
  result.parts = parts_of(answer);
  return result;
}

// The scripted answers of a video, in the order its stream requests arrive, then its usual answer.
struct scripted_case {
  const char* what;
  standin::scripted order;
  std::string range;
  std::string status;  // "" for no answer at all
  std::string content_range;
  std::uint64_t body_from, body_size;
  // Whether the service closed the connection within the quiet time.
  bool closed;
};

TEST(StandinScript, RequestsAreAnsweredAsListedThenAsUsual) {
  using standin::scripted;
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  const std::string id = "g0000001000";
  // status_503 and status_404 answer and close; break_half sends 300 of the 600 asked bytes and
  // closes; stall_half sends 500 of 1000 and keeps the connection open; hold_head sends nothing at
  // all; normal answers as usual.
  const scripted_case cases[] = {
      {"503", scripted::status_503, "", "HTTP/1.1 503 Service Unavailable", "", 0, 0, true},
      {"404", scripted::status_404, "bytes=400-", "HTTP/1.1 404 Not Found", "", 0, 0, true},
      {"break", scripted::break_half, "bytes=400-", "HTTP/1.1 206 Partial Content", "bytes 400-999/1000", 400, 300,
       true},
      {"stall", scripted::stall_half, "", "HTTP/1.1 200 OK", "", 0, 500, false},
      {"hold", scripted::hold_head, "bytes=10-", "", "", 0, 0, false},
      {"normal", scripted::normal, "bytes=400-", "HTTP/1.1 206 Partial Content", "bytes 400-999/1000", 400, 600,
       true},
  };
  std::vector<scripted> orders;
  for (const auto& c : cases) orders.push_back(c.order);
  // Queues the listed answers for this id, and each stream request for it takes the next entry.
  service.script(id, orders);
  const auto check = [&](const scripted_case& c) {
    const exchange_result got = exchange(service, id, c.range);
    EXPECT_EQ(got.parts.status, c.status) << c.what;
    EXPECT_EQ(got.closed, c.closed) << c.what;
    // Content-Range and body are checked only for 200 and 206 answers, since the error answers
    // carry no pattern body.
    if (c.status.ends_with("OK") || c.status.ends_with("Content")) {
      EXPECT_EQ(got.parts.content_range, c.content_range) << c.what;
      EXPECT_EQ(got.parts.body.size(), c.body_size) << c.what;
      EXPECT_EQ(gf::loopback::pattern_mismatch(c.body_from, got.parts.body), got.parts.body.size()) << c.what;
    }
  };
  // Another video keeps its usual answers meanwhile.
  EXPECT_EQ(ask_stream(service, "g0000002000").body.size(), 2000u);
  // The cases must run in list order, because each request takes the next scripted answer.
  for (const auto& c : cases) check(c);
  // Once the list is used up, the video answers as usual: 200 with all 1000 bytes.
  check({"after the list", scripted::normal, "", "HTTP/1.1 200 OK", "", 0, 1000, true});

  // stream_ranges gives each stream request's Range value for the id in arrival order, "" when
  // there was none, held and stalled requests included: six scripted plus one after the list.
  EXPECT_EQ(service.stream_ranges(id), (std::vector<std::string>{"", "bytes=400-", "bytes=400-", "", "bytes=10-",
                                                                 "bytes=400-", ""}));
  EXPECT_EQ(service.stream_ranges("g0000002000"), std::vector<std::string>{""});
  // An id that was never requested has an empty list.
  EXPECT_TRUE(service.stream_ranges("g0000003000").empty());

  // A new list replaces what is left of the old one.
  service.script(id, {scripted::status_404, scripted::status_404});
  service.script(id, {scripted::status_503});
  // Only the newer single 503 applies; the two 404s are gone, so the next request gets the usual
  // 200.
  EXPECT_EQ(ask_stream(service, id).status, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(ask_stream(service, id).status, "HTTP/1.1 200 OK");
}

// A break cuts whatever the video would have answered: the whole body of one that ignores ranges,
// and the bytes of a media file.
TEST_F(StandinTest, BreakCutsTheVideosOwnAnswer) {
  write_file(path("abcdefghijk.mp4"), "0123456789");
  start(folder);
  service_->script("i0000001000", {standin::scripted::break_half});
  service_->script("abcdefghijk", {standin::scripted::break_half});
  // The i family ignores the Range, so the break halves its whole 1000-byte body: 500 bytes under
  // 200.
  const exchange_result ignored = exchange(*service_, "i0000001000", "bytes=400-");
  EXPECT_EQ(ignored.parts.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(ignored.parts.body, gf::loopback::pattern(0, 500));
  EXPECT_TRUE(ignored.closed);
  // Of the 10-byte file, "bytes=4-" asks 6 bytes and half of them, "456", arrive before the close.
  const exchange_result file = exchange(*service_, "abcdefghijk", "bytes=4-");
  EXPECT_EQ(file.parts.content_range, "bytes 4-9/10");
  EXPECT_EQ(file.parts.body, "456");
  EXPECT_TRUE(file.closed);
}

TEST(StandinFamilies, E503AlwaysAnswersItsStreamWith503) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  for (const char* range : {"", "bytes=10-"})
    EXPECT_EQ(ask_stream(service, "e5030001000", range).status, "HTTP/1.1 503 Service Unavailable") << range;
  // Its information is that of an ordinary video.
  const std::string info = gf::test::talk(service.server(), "GET /get_video_info?video_id=e5030001000 HTTP/1.1\r\n\r\n");
  EXPECT_NE(info.find("status=ok"), std::string::npos);
}

// Each connection gets its own rate: a body takes at least its size over the rate, and arrives whole.
TEST(StandinConnections, RateLimitsEachStreamBody) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  // At 200000 bytes per second, 99990 bytes need about 500 ms, so a 440 ms floor leaves some
  // margin below that.
  service.set_connection_rate(200'000);
  const auto start = std::chrono::steady_clock::now();
  const answer_parts got = ask_stream(service, "g0000100000", "bytes=10-");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(440));
  EXPECT_EQ(got.content_range, "bytes 10-99999/100000");
  EXPECT_EQ(got.body.size(), 99'990u);
  EXPECT_EQ(gf::loopback::pattern_mismatch(10, got.body), got.body.size());
  // Without a limit the same body goes at once.
  service.set_connection_rate(0);
  EXPECT_EQ(ask_stream(service, "g0000100000").body.size(), 100'000u);
}

// Beyond the cap a connection closes unanswered; once one ends, the next is answered again.
TEST(StandinConnections, CapRefusesConnectionsBeyondIt) {
  using standin::scripted;
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  const std::string id = "g0000001000";
  // The cap counts open stream connections of this id only; another video is unaffected.
  service.set_connection_cap(id, 2);
  // Both requests are held, so neither connection ends on its own and both stay counted against
  // the cap.
  service.script(id, {scripted::hold_head, scripted::hold_head});
  const int first = send_stream_request(service, id, "bytes=0-499");
  const int second = send_stream_request(service, id, "bytes=500-999");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Both count as open once the service has noted them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every millisecond until both requests are noted, giving up at the shared 60-second
  // deadline.
  while (service.stream_ranges(id).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // The third connection is closed before any head is sent: closed is true and the status is
  // empty.
  const exchange_result refused = exchange(service, id, "bytes=0-");
  EXPECT_TRUE(refused.closed);
  EXPECT_EQ(refused.parts.status, "");
  // Another video is not capped.
  EXPECT_EQ(ask_stream(service, "g0000002000").body.size(), 2000u);

  ::close(first);
  exchange_result answered;
  // Retries until the service has noticed the closed connection and answers again; refused
  // attempts along the way are recorded too.
  do answered = exchange(service, id, "bytes=100-");
  while (answered.parts.status.empty() && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(answered.parts.content_range, "bytes 100-999/1000");
  ::close(second);
  // Every request arrived, the refused ones too.
  const auto ranges = service.stream_ranges(id);
  // The first two arrive in either order, hence the set; the refused "bytes=0-" comes third, and
  // only the last entry is fixed after that, since the retries may add more.
  ASSERT_GE(ranges.size(), 4u);
  EXPECT_EQ(std::set<std::string>(ranges.begin(), ranges.begin() + 2),
            (std::set<std::string>{"bytes=0-499", "bytes=500-999"}));
  EXPECT_EQ(ranges[2], "bytes=0-");
  EXPECT_EQ(ranges.back(), "bytes=100-");
}

// What a download over three connections meets at the stand-in: parts of a ranged video fill the file,
// a video that ignores ranges refuses them all, and a cap of two refuses one of the three.
struct parts_case {
  const char* name;
  std::string id;
  int cap;                          // 0: none
  std::multiset<int32_t> results;   // of the three parts, in any order
  std::multiset<int32_t> reasons;
};

// Adds the temporary output folder to the parameterised test.
class StandinParts : public gf::test::TempFolderTest, public testing::WithParamInterface<parts_case> {};

TEST_P(StandinParts, ThreePartsSideBySide) {
  const parts_case& c = GetParam();
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  // Slow enough that all three are open at once.
  service.set_connection_rate(100'000);
  if (c.cap > 0) service.set_connection_cap(c.id, c.cap);
  constexpr std::int64_t total = 300'000;
  const std::string out = path("video.part");
  // All three threads write into this one file, each at its own 100000-byte offset.
  const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::int64_t ends[3] = {100'000, 200'000, total}, done[3] = {0, 0, 0};
  // Results start at 1, so a thread whose kv_init_common fails keeps a nonzero result and its part
  // is skipped below.
  int32_t results[3] = {1, 1, 1}, reasons[3] = {0, 0, 0};
  std::vector<std::thread> runs;
  for (int i = 0; i < 3; ++i)
    runs.emplace_back([&, i] {
      kv_handle* h = kv_new();
      const std::string address = service.origin() + "/videoplayback?id=" + c.id + "&itag=18";
      if (kv_init_common(h, address.c_str()) == 0)
        results[i] = kv_do_part(h, fd, i * 100'000, &ends[i], total, &done[i]);
      // The end reason is read even when init failed, and each handle is deleted before the thread
      // ends.
      reasons[i] = kv_end_reason(h);
      kv_delete(h);
    });
  for (auto& run : runs) run.join();
  ::close(fd);
  // Compared as multisets, since which thread meets which answer is not fixed.
  EXPECT_EQ(std::multiset<int32_t>(results, results + 3), c.results);
  EXPECT_EQ(std::multiset<int32_t>(reasons, reasons + 3), c.reasons);
  const std::string saved = read_file(out);
  for (int i = 0; i < 3; ++i) {
    // Only parts that ended with 0 are checked, each against the pattern at its own offset.
    if (results[i] != 0) continue;
    ASSERT_GE(saved.size(), static_cast<std::size_t>(ends[i]));
    EXPECT_EQ(gf::loopback::pattern_mismatch(static_cast<std::uint64_t>(i) * 100'000,
                                             std::string_view(saved).substr(static_cast<std::size_t>(i) * 100'000, 100'000)),
              100'000u)
        << "part " << i;
  }
}

// Honoured ranges end each part with 0 and KV_END_DONE; ignored ranges give -4 and KV_END_RANGE
// for all three; a cap of two makes one part end with -1 and KV_END_CONNECTION.
const parts_case parts_cases[] = {
    {"RangesHonoured", "g0000300000", 0, {0, 0, 0}, {KV_END_DONE, KV_END_DONE, KV_END_DONE}},
    {"RangesIgnored", "i0000300000", 0, {-4, -4, -4}, {KV_END_RANGE, KV_END_RANGE, KV_END_RANGE}},
    {"TwoConnectionsAtMost", "g0000300000", 2, {0, 0, -1}, {KV_END_DONE, KV_END_DONE, KV_END_CONNECTION}},
};

// Each case's name becomes the test suffix, e.g.
// Videos/StandinParts.ThreePartsSideBySide/RangesIgnored.
INSTANTIATE_TEST_SUITE_P(Videos, StandinParts, testing::ValuesIn(parts_cases),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
