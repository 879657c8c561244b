// kv_do_part: byte ranges of one stream fetched side by side into one file, an end lowered while a
// part runs, and the answers a part refuses.
#include "kovel/Kv.h"
#include "tests/kovel/support.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace kovel_test;
using kovel_test::PrintTo;
using namespace gf::loopback;
using namespace std::chrono_literals;

// All parts write through one descriptor to one file. The file is created if missing and not
// truncated, and the fixture owns the descriptor until TearDown.
class Part : public gf::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    out = path("video.part");
    fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Failing here stops the test before any part runs.
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    // fd stays -1 if open failed, so only a real descriptor is closed.
    if (fd >= 0) ::close(fd);
    TempFolderTest::TearDown();
  }
  std::string out;
  int fd = -1;
};

// kv_do_part writes these slots from its own thread, so the test reads them with acquire through
// atomic_ref.
std::int64_t load(std::int64_t& slot) {
  return std::atomic_ref<std::int64_t>(slot).load(std::memory_order_acquire);
}

// Waits until the slot holds at least `value`; false if it never does.
bool wait_for(std::int64_t& slot, std::int64_t value) {
  // Polls each millisecond; a slot still below `value` after patience gives false.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (load(slot) < value)
    if (std::chrono::steady_clock::now() > deadline) return false;
    else std::this_thread::sleep_for(1ms);
  return true;
}

TEST_F(Part, PiecesSideBySideMakeTheWholeFile) {
  constexpr std::int64_t total = 3'000'017;
  server s([](const request& req, connection& conn) { send_ranged(conn, req, total); });
  ASSERT_TRUE(s.listening());
  // Uneven parts, the last one ending at the stream's end.
  const std::vector<std::int64_t> bounds = {0, 700'001, 1'500'000, 1'500'001, 2'999'999, total};
  const std::size_t parts = bounds.size() - 1;
  // Each part has its own end slot, because kv_do_part reads the end through a pointer. Every done
  // slot starts at -1, so an untouched slot fails the check.
  std::vector<std::int64_t> ends(bounds.begin() + 1, bounds.end()), done(parts, -1);
  std::vector<int32_t> results(parts, 1);
  std::vector<handle_ptr> handles;
  // One handle per part, since a handle runs only once.
  for (std::size_t i = 0; i < parts; ++i) handles.push_back(stream_handle(s));
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < parts; ++i)
    runs.emplace_back([&, i] { results[i] = kv_do_part(handles[i].get(), fd, bounds[i], &ends[i], total, &done[i]); });
  for (auto& run : runs) run.join();

  for (std::size_t i = 0; i < parts; ++i) {
    EXPECT_EQ(results[i], 0) << "part " << i;
    // done counts only the part's own bytes, e.g. 700001 for the first part.
    EXPECT_EQ(done[i], bounds[i + 1] - bounds[i]) << "part " << i;
    EXPECT_EQ(kv_end_reason(handles[i].get()), KV_END_DONE) << "part " << i;
    EXPECT_EQ(kv_end_status(handles[i].get()), 206) << "part " << i;
  }
  const std::string saved = read_file(out);
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(total));
  EXPECT_EQ(pattern_mismatch(0, saved), saved.size());

  std::vector<std::string> asked;
  // Arrival order varies, so the headers are sorted as strings. Each asks up to the byte before
  // its end: part [0, 700001) sends "bytes=0-700000".
  for (const request& req : s.requests()) asked.push_back(*req.header("Range"));
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"bytes=0-700000", "bytes=1500000-1500000", "bytes=1500001-2999998",
                                             "bytes=2999999-3000016", "bytes=700001-1499999"}));
}

// The server sends the first `early` bytes of the part, then waits for the test before the rest.
struct held_server {
  // Set by the test to let the handler send the rest of the part.
  std::atomic<bool> released{false};
  // The part starts at byte 200000, and the first 100000 of its bytes go out at once.
  static constexpr std::int64_t total = 1'000'000, first = 200'000, early = 100'000;
  // s is declared after released, so it is built after the flag and destroyed before it.
  server s{[this](const request& req, connection& conn) {
    const auto body = start_range_answer(conn, req, total);
    // Ends without a body when start_range_answer gives none or the early bytes cannot be sent.
    if (!body || !send_pattern(conn, body->from, early)) return;
    // Waits in 5 ms pauses until released. A failed pause ends the handler, so a client that hangs
    // up does not keep it waiting.
    while (!released.load())
      if (!conn.pause(5ms)) return;
    send_pattern(conn, body->from + early, body->count - early);
  }};
};

struct lowered_case {
  const char* name;
  std::int64_t lowered_end;  // relative to the part's first byte
  bool release;              // whether the server goes on sending after the end is lowered
};

// ToWhatIsWritten lowers the end to exactly the 100000 bytes already counted and never releases
// the server. BetweenWrittenAndTheOldEnd lowers it to 120001 bytes and lets the server send on, so
// 20001 more bytes are taken and the rest dropped.
const lowered_case lowered_cases[] = {
    {"ToWhatIsWritten", held_server::early, false},
    {"BetweenWrittenAndTheOldEnd", held_server::early + 20'001, true},
};

class LoweredEnd : public Part, public testing::WithParamInterface<lowered_case> {};

TEST_P(LoweredEnd, PartEndsAtExactlyThatByte) {
  const lowered_case& c = GetParam();
  held_server held;
  ASSERT_TRUE(held.s.listening());
  handle_ptr h = stream_handle(held.s);
  // The end is exclusive: 700000 gives the Range "bytes=200000-699999" checked at the end.
  std::int64_t end = held_server::first + 500'000, done = 0;
  std::atomic<int32_t> result{1};
  std::thread run([&] { result = kv_do_part(h.get(), fd, held_server::first, &end, held_server::total, &done); });
  ASSERT_TRUE(wait_for(done, held_server::early));
  // The end is absolute, e.g. 200000 + 100000 = 300000. It is stored with release so the running
  // part sees it.
  std::atomic_ref<std::int64_t>(end).store(held_server::first + c.lowered_end, std::memory_order_release);
  if (c.release) held.released = true;
  run.join();  // without the release nothing more arrives: the run must see its end by itself
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(kv_end_reason(h.get()), KV_END_DONE);
  // done is relative to the part's first byte, like lowered_end.
  EXPECT_EQ(done, c.lowered_end);
  const std::string saved = read_file(out);
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(held_server::first + c.lowered_end));
  // Nothing wrote the 200000 bytes before the part, and they read back as zeros.
  EXPECT_EQ(saved.substr(0, held_server::first), std::string(held_server::first, '\0'));
  EXPECT_EQ(pattern_mismatch(held_server::first, std::string_view(saved).substr(held_server::first)),
            static_cast<std::size_t>(c.lowered_end));
  // The request still shows the end asked for before it was lowered.
  EXPECT_EQ(*held.s.requests().at(0).header("Range"), "bytes=200000-699999");
}

INSTANTIATE_TEST_SUITE_P(Ends, LoweredEnd, testing::ValuesIn(lowered_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// Another connection took the whole part before any answer came: the run ends with nothing to write.
TEST_F(Part, EndLoweredToTheFirstByteEndsBeforeAnyAnswer) {
  server s(quiet_after(false, 0));
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // Part [1000, 5000) of a 10000-byte stream.
  std::int64_t end = 5'000, done = -1;
  std::atomic<int32_t> result{1};
  std::thread run([&] { result = kv_do_part(h.get(), fd, 1'000, &end, 10'000, &done); });
  ASSERT_TRUE(s.wait_for_requests(1, patience));
  // Lowering the end to the first byte leaves nothing to fetch: the run returns 0 with done 0, and
  // status 0 because no head was taken.
  std::atomic_ref<std::int64_t>(end).store(1'000, std::memory_order_release);
  run.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(kv_end_status(h.get()), 0);
  EXPECT_TRUE(read_file(out).empty());
}

// --- answers a part takes or refuses; nothing is written for a refused one ---

constexpr std::int64_t total = 100'000, first = 40'000, last = 59'999;

struct answer_case {
  const char* name;
  handler answer;
  int32_t result;
  int32_t reason;
  int32_t status;
  std::int64_t written;  // bytes of the part in the file
};

// A 206 head for bytes from..to: partial(40000, 59999, 100000) gives Content-Length 20000 and
// "bytes 40000-59999/100000".
header_list partial(std::int64_t from, std::int64_t to, std::int64_t of) {
  return {{"Content-Length", std::to_string(to + 1 - from)},
          {"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(of)}};
}

// A refused answer returns -3 or -4 with reason KV_END_RANGE and writes nothing. WholeStream is a
// 200 for all 100000 bytes, which gives -4. A short answer returns -1 and keeps what came.
const answer_case answer_cases[] = {
    {"Honoured", [](const request& req, connection& conn) { send_ranged(conn, req, total); }, 0, KV_END_DONE, 206,
     20'000},
    // The server may send past the end asked for; the file never gets more.
    {"ToTheStreamsEnd",
     [](const request&, connection& conn) {
       // The head covers 40000-99999 and 60000 bytes follow, but only the 20000 asked for reach
       // the file.
       if (conn.send(status_head(206, partial(first, total - 1, total)))) send_pattern(conn, first, total - first);
     },
     0, KV_END_DONE, 206, 20'000},
    {"AfterARedirect",
     [](const request& req, connection& conn) {
       if (req.target == "/v")
         send_redirect(conn, 302, "/moved");
       else
         send_ranged(conn, req, total);
     },
     0, KV_END_DONE, 206, 20'000},
    {"WholeStream", [](const request&, connection& conn) { send_generated(conn, total); }, -4, KV_END_RANGE, 200, 0},
    {"OtherStart",
     [](const request&, connection& conn) {
       // Starts at 39999 with 20001 bytes, so the start does not match the part's 40000.
       if (conn.send(status_head(206, partial(first - 1, last, total)))) send_pattern(conn, first - 1, last + 2 - first);
     },
     -3, KV_END_RANGE, 206, 0},
    {"OtherTotal",
     [](const request&, connection& conn) {
       // The right bytes, but the announced total is 100001 instead of 100000.
       if (conn.send(status_head(206, partial(first, last, total + 1)))) send_pattern(conn, first, last + 1 - first);
     },
     -3, KV_END_RANGE, 206, 0},
    {"NoContentRange",
     [](const request&, connection& conn) {
       // A 206 with the right body but no Content-Range is refused as well.
       if (conn.send(status_head(206, {{"Content-Length", "20000"}}))) send_pattern(conn, first, 20'000);
     },
     -3, KV_END_RANGE, 206, 0},
    {"Unavailable", [](const request&, connection& conn) { send_body(conn, 503, "busy"); }, -1, KV_END_HTTP_STATUS,
     503, 0},
    {"ShortBody",
     [](const request&, connection& conn) {
       // The head promises 20000 bytes, but only 5000 arrive; those 5000 stay in the file.
       if (conn.send(status_head(206, partial(first, last, total)))) send_pattern(conn, first, 5'000);
     },
     -1, KV_END_SHORT_BODY, 206, 5'000},
    {"FewerBytesThanAsked",
     [](const request&, connection& conn) {
       // The server itself offers only 40000-44999. Getting 5000 of the 20000 asked counts as a
       // short body, not a refused range.
       if (conn.send(status_head(206, partial(first, first + 4'999, total)))) send_pattern(conn, first, 5'000);
     },
     -1, KV_END_SHORT_BODY, 206, 5'000},
};

class PartAnswer : public Part, public testing::WithParamInterface<answer_case> {};

TEST_P(PartAnswer, TakesOnlyTheRangeAsked) {
  const answer_case& c = GetParam();
  server s(c.answer);
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // The earlier "5" does not survive: the request carries only the part's own Range.
  kv_set_range(h.get(), "5");  // replaced by the part's own
  // An exclusive end one past `last`, so the part is asked as "bytes=40000-59999".
  std::int64_t end = last + 1, done = -1;
  EXPECT_EQ(kv_do_part(h.get(), fd, first, &end, total, &done), c.result);
  EXPECT_EQ(kv_end_reason(h.get()), c.reason);
  EXPECT_EQ(kv_end_status(h.get()), c.status);
  EXPECT_EQ(done, c.written);
  const std::string saved = read_file(out);
  if (c.written == 0) {
    EXPECT_TRUE(saved.empty());
  } else {
    // The file ends right after the written bytes, and the gap before `first` is a hole.
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(first + c.written));
    EXPECT_EQ(pattern_mismatch(first, std::string_view(saved).substr(first)), static_cast<std::size_t>(c.written));
  }
  // back() is the last request, which after a redirect is the one sent to "/moved".
  EXPECT_EQ(*s.requests().back().header("Range"), "bytes=40000-59999");
}

INSTANTIATE_TEST_SUITE_P(Answers, PartAnswer, testing::ValuesIn(answer_cases),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(Part, StopEndsAQuietPart) {
  server parts([](const request&, connection& conn) {
    // Sends 1000 bytes of the part and then keeps the connection open, silent.
    if (conn.send(status_head(206, partial(first, last, total))) && send_pattern(conn, first, 1'000)) conn.hold();
  });
  ASSERT_TRUE(parts.listening());
  handle_ptr h = stream_handle(parts);
  std::int64_t end = last + 1, done = 0;
  std::atomic<int32_t> result{1};
  std::thread run([&] { result = kv_do_part(h.get(), fd, first, &end, total, &done); });
  ASSERT_TRUE(wait_for(done, 1'000));
  // kv_stop on a run waiting for bytes ends it with -2 and KV_END_STOPPED, and the 1000 bytes
  // already written stay.
  kv_stop(h.get());
  run.join();
  EXPECT_EQ(result.load(), -2);
  EXPECT_EQ(kv_end_reason(h.get()), KV_END_STOPPED);
  EXPECT_EQ(read_file(out).size(), static_cast<std::size_t>(first + 1'000));
}

TEST_F(Part, BadCallsSendNothing) {
  server s([](const request& req, connection& conn) { send_ranged(conn, req, total); });
  ASSERT_TRUE(s.listening());
  std::int64_t done = 0;
  const struct {
    const char* name;
    int fd;
    std::int64_t first, end, total;
  } calls[] = {{"NegativeFirst", fd, -1, 10, total},   {"EmptyRange", fd, 10, 10, total},
               {"EndBeforeFirst", fd, 10, 5, total},    {"EndPastTotal", fd, 0, total + 1, total},
               {"NoFile", -1, 0, 10, total}};
  for (const auto& call : calls) {
    handle_ptr h = stream_handle(s);
    std::int64_t end = call.end;
    EXPECT_EQ(kv_do_part(h.get(), call.fd, call.first, &end, call.total, &done), -1) << call.name;
    EXPECT_EQ(kv_end_reason(h.get()), KV_END_BAD_CALL) << call.name;
  }
  handle_ptr h = stream_handle(s);
  std::int64_t end = 10;
  // A null end, a null done and a null handle are all refused. None of these counts as the
  // handle's one run.
  EXPECT_EQ(kv_do_part(h.get(), fd, 0, nullptr, total, &done), -1);
  EXPECT_EQ(kv_do_part(h.get(), fd, 0, &end, total, nullptr), -1);
  EXPECT_EQ(kv_do_part(nullptr, fd, 0, &end, total, &done), -1);
  EXPECT_EQ(kv_end_reason(h.get()), KV_END_BAD_CALL);
  // A handle runs once.
  EXPECT_EQ(kv_do_part(h.get(), fd, 0, &end, total, &done), 0);
  EXPECT_EQ(kv_do_part(h.get(), fd, 0, &end, total, &done), -1);
  EXPECT_EQ(kv_end_reason(h.get()), KV_END_BAD_CALL);
  EXPECT_EQ(s.request_count(), 1u);
}

}  // namespace
