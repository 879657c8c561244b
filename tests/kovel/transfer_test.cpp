// Running requests against loopback servers: body integrity, percentage, stop, failures, length,
// limit and range.
#include "kovel/Kv.h"
#include "tests/kovel/support.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace kovel_test;
using kovel_test::PrintTo;
using namespace gf::loopback;
using namespace std::chrono_literals;

// Fixture for the file runs: out is the path of video.bin inside the temporary folder, and the
// runs write there before the tests read it back.
class Transfer : public gf::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    out = path("video.bin");
  }
  std::string out;
};


// --- kv_do2: every byte once, in order, whatever the pieces look like ---

enum class form { one_write, small_writes, chunked, no_length };

// One row of the body table. The server sends sent bytes of the pattern in the form how, and
// kv_do2 is told to expect total. Afterwards the file must hold file_size bytes and the slot must
// show percent.
struct body_case {
  const char* name;
  std::size_t sent;  // bytes the server sends
  int32_t total;     // expected total handed to kv_do2
  form how;
  std::size_t file_size;
  int32_t percent;
};

// When total and sent differ, the expected total caps a longer body and a shorter body simply ends
// early. LongerThanExpected saves 3000 of 5000 bytes. ShorterThanExpected saves 1000 bytes and
// ends at 1000 × 100 / 4000 = 25 percent. The 1023, 1024 and 1025 rows straddle 1024 bytes.
const body_case body_cases[] = {
    {"OneByte", 1, 1, form::one_write, 1, 100},
    {"Bytes1023", 1023, 1023, form::one_write, 1023, 100},
    {"Bytes1024", 1024, 1024, form::one_write, 1024, 100},
    {"Bytes1025", 1025, 1025, form::one_write, 1025, 100},
    {"Bytes2048InSmallWrites", 2048, 2048, form::small_writes, 2048, 100},
    {"Bytes70000InSmallWrites", 70'000, 70'000, form::small_writes, 70'000, 100},
    {"Chunked", 300'000, 300'000, form::chunked, 300'000, 100},
    {"EndedByClose", 300'001, 300'001, form::no_length, 300'001, 100},
    {"LongerThanExpected", 5000, 3000, form::one_write, 3000, 100},
    {"ShorterThanExpected", 1000, 4000, form::one_write, 1000, 25},
};

class BodyIntegrity : public Transfer, public testing::WithParamInterface<body_case> {};

TEST_P(BodyIntegrity, FileHoldsTheBody) {
  const body_case& c = GetParam();
  server s([&c](const request&, connection& conn) {
    std::string body = pattern(0, c.sent);
    switch (c.how) {
      case form::one_write:
        send_body(conn, 200, body);
        break;
      case form::small_writes:
        // The && sends the body, in 100-byte pieces, only if the head with its Content-Length went
        // out first.
        conn.send(status_head(200, {{"Content-Length", std::to_string(c.sent)}})) &&
            conn.send_in_pieces(body, 100);
        break;
      case form::chunked:
        send_chunked(conn, body, 1000);
        break;
      case form::no_length:
        // The false leaves the length out, so the body ends only when the server closes, as the
        // row name says.
        send_body(conn, 200, body, false);
        break;
    }
  });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // -1 is no valid percentage, so a run that never writes the slot fails the check below.
  int32_t percent = -1;
  const char* slot = nullptr;
  ASSERT_EQ(kv_do2(h.get(), out.c_str(), 0, c.total, &percent, &slot), 0);
  EXPECT_EQ(percent, c.percent);
  // A successful kv_do2 must have pointed slot somewhere; what it points at is not checked here.
  EXPECT_NE(slot, nullptr);
  std::string saved = read_file(out);
  EXPECT_EQ(saved.size(), c.file_size);
  // pattern_mismatch returns the full size only when every byte matches the pattern from offset 0,
  // so a lost, doubled or reordered byte shows as a smaller number.
  EXPECT_EQ(pattern_mismatch(0, saved), saved.size());
  // body_len counts the bytes kept in the file, not the bytes the server sent: it is 3000, not
  // 5000, for LongerThanExpected.
  EXPECT_EQ(static_cast<std::size_t>(h->body_len), c.file_size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BodyIntegrity, testing::ValuesIn(body_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// The server pauses at each checkpoint until the watcher has seen the percentage it must show there:
// no value is skipped by accident and none wraps past 21,474,836 bytes.
TEST_F(Transfer, LargeBodyPercentageRisesSteadily) {
  constexpr std::int64_t total = 50'000'000;
  struct checkpoint {
    std::int64_t bytes;
    int32_t percent;
  };
  // Each checkpoint pairs a byte count with the percentage the slot must show there, bytes × 100 /
  // 50,000,000 rounded down. 21,474,836 × 100 = 2,147,483,600 still fits in int32_t and 21,474,837
  // × 100 does not, yet both must read 42. 49,999,999 must read 99, not 100.
  const checkpoint checkpoints[] = {{21'474'836, 42}, {21'474'837, 42}, {25'000'000, 50}, {49'999'999, 99}};
  std::atomic<std::size_t> seen{0};  // checkpoints the watcher has confirmed
  server s([&](const request&, connection& conn) {
    if (!conn.send(status_head(200, {{"Content-Length", std::to_string(total)}}))) return;
    std::int64_t sent = 0;
    for (std::size_t i = 0; i < std::size(checkpoints); ++i) {
      if (!send_pattern(conn, static_cast<std::uint64_t>(sent),
                        static_cast<std::uint64_t>(checkpoints[i].bytes - sent)))
        return;
      sent = checkpoints[i].bytes;
      // The server holds back the next bytes in 1 ms pauses until the watcher confirms checkpoint
      // i, so the client rests at exactly that byte count. If a pause fails, the handler gives up.
      while (seen.load() <= i)
        if (!conn.pause(1ms)) return;
    }
    send_pattern(conn, static_cast<std::uint64_t>(sent), static_cast<std::uint64_t>(total - sent));
  });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  int32_t percent = 0;
  const char* slot = nullptr;
  // 1 is not among the results these tests expect, so it marks a run still in progress for the
  // watcher loop.
  std::atomic<int32_t> result{1};
  // The transfer runs on its own thread so that this one can sample the percentage while bytes
  // arrive.
  std::thread transfer([&] { result = kv_do2(h.get(), out.c_str(), 0, total, &percent, &slot); });

  std::vector<int32_t> samples;
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (result.load() == 1 && std::chrono::steady_clock::now() < deadline) {
    int32_t now = watch(percent);
    // Only changes are kept, so samples is the sequence of distinct values this thread saw in the
    // slot.
    if (samples.empty() || samples.back() != now) samples.push_back(now);
    std::size_t next = seen.load();
    // The slot reaching the checkpoint's value with all its bytes in means the checkpoint is passed.
    if (next < std::size(checkpoints) && now == checkpoints[next].percent &&
        std::atomic_ref<int32_t>(h->body_len).load() == checkpoints[next].bytes)
      seen.store(next + 1);
    // The server waits for this poll at every checkpoint, so a slow poll only slows the test and
    // cannot skip a checkpoint.
    std::this_thread::sleep_for(100us);
  }
  transfer.join();
  ASSERT_EQ(result.load(), 0);
  EXPECT_EQ(seen.load(), std::size(checkpoints));
  // The value read after the join is final; adding it makes the last sample the one that must
  // equal 100.
  samples.push_back(percent);
  for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_LE(samples[i - 1], samples[i]) << "at sample " << i;
  EXPECT_GE(samples.front(), 0);
  EXPECT_EQ(samples.back(), 100);

  std::ifstream in(out, std::ios::binary);
  // The 50,000,000-byte file is checked in 1 MiB blocks rather than read whole.
  std::string block(1 << 20, '\0');
  std::uint64_t offset = 0;
  // The last read fails on a partial block but still reports its bytes through gcount; the read
  // after it returns nothing and ends the loop.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
    ASSERT_EQ(pattern_mismatch(offset, got), got.size()) << "near byte " << offset;
    offset += got.size();
  }
  EXPECT_EQ(offset, static_cast<std::uint64_t>(total));
}

// --- stop from another thread ---

struct stop_case {
  const char* name;
  bool head;            // whether the server sends its head before going quiet
  std::uint64_t bytes;  // body bytes sent before going quiet
};

// WhileTheServerSendsNothing stops a run still waiting for a head. The other two rows stop a run
// whose head announced 1,000,000 bytes.
const stop_case stop_cases[] = {
    {"WhileBytesArrive", true, 100'000},
    {"AfterTheHeadOnly", true, 0},
    {"WhileTheServerSendsNothing", false, 0},
};

class Stop : public Transfer, public testing::WithParamInterface<stop_case> {};

TEST_P(Stop, EndsWithMinusTwoAndKeepsThePartialFile) {
  const stop_case& c = GetParam();
  server s(quiet_after(c.head, c.bytes));
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  int32_t percent = 0;
  const char* slot = nullptr;
  std::atomic<int32_t> result{1};
  std::thread transfer([&] { result = kv_do2(h.get(), out.c_str(), 0, 1'000'000, &percent, &slot); });
  // A received request means the run has connected and sent its request before the stop arrives.
  ASSERT_TRUE(s.wait_for_requests(1, patience));
  auto deadline = std::chrono::steady_clock::now() + patience;
  // Waiting until every byte the server sends is in the file makes the stop land during the
  // silence, so the size of the partial file is exact.
  while (std::atomic_ref<int32_t>(h->body_len).load() < static_cast<int32_t>(c.bytes) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  // The stop flag is written from this thread while kv_do2 is still running on the other.
  request_stop(h.get());
  transfer.join();
  EXPECT_EQ(result.load(), -2);
  std::string saved = read_file(out);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(saved.size(), c.bytes);
  EXPECT_EQ(pattern_mismatch(0, saved), saved.size());
  // The run expects the 1,000,000 bytes the head announces, so 100,000 bytes give 10 percent and
  // none give 0.
  EXPECT_EQ(percent, static_cast<int32_t>(c.bytes * 100 / 1'000'000));
}

INSTANTIATE_TEST_SUITE_P(Moments, Stop, testing::ValuesIn(stop_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// A request into memory is stopped the same way, so a window can cancel a retrieval that hangs.
TEST_F(Transfer, StopEndsARunIntoMemoryThatReceivesNothing) {
  server s(quiet_after(false, 0));
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  int32_t length = 0;
  const char* body = nullptr;
  std::atomic<int32_t> result{1};
  std::thread run([&] { result = kv_do(h.get(), &length, &body); });
  ASSERT_TRUE(s.wait_for_requests(1, patience));
  request_stop(h.get());
  run.join();
  // A stopped kv_do returns -1, not the -2 that kv_do2 returns.
  EXPECT_EQ(result.load(), -1);
}

// --- a file that cannot be opened: nothing is sent ---

using file_run = std::function<int32_t(kv_handle*, const char*)>;

class MissingFolder : public Transfer,
                      public testing::WithParamInterface<std::pair<const char*, file_run>> {};

// The file is opened before any connection is made: kv_do2 and kv_do3 must both fail with -1 while
// the server records no request.
TEST_P(MissingFolder, FailsBeforeAnyRequest) {
  server s([](const request&, connection& conn) { send_body(conn, 200, "x"); });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  EXPECT_EQ(GetParam().second(h.get(), path("no/such/folder/video.bin").c_str()), -1);
  EXPECT_EQ(s.request_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, MissingFolder,
                         testing::Values(std::pair<const char*, file_run>{"kv_do2",
                                                                          [](kv_handle* h, const char* path) {
                                                                            int32_t percent = 0;
                                                                            const char* slot = nullptr;
                                                                            return kv_do2(h, path, 0, 10,
                                                                                          &percent, &slot);
                                                                          }},
                                         std::pair<const char*, file_run>{"kv_do3",
                                                                          [](kv_handle* h, const char* path) {
                                                                            // No callback is passed; only the result matters
                                                                            // here.
                                                                            return kv_do3(h, path, 0, 4096,
                                                                                          nullptr);
                                                                          }}),
                         [](const auto& each) { return std::string(each.param.first); });

// --- results of every run for answers that go wrong (or right) ---

struct answer_case {
  // One answer and the result each run must give for it: kv_get_length, kv_do, kv_do2 and kv_do3,
  // each on its own handle. length and body are compared only when the matching result is 0.
  const char* name;
  std::function<void(const request&, connection&)> answer;
  int32_t get_length;  // result of kv_get_length
  int32_t length;      // the length it stores on success
  int32_t do_;         // kv_do reads whatever the status
  int32_t do2;
  int32_t do3;
  std::string body;  // what a successful run saves
};

// One shared 3000-byte body. It matches the 3000 that the kv_do2 runs expect and the
// Content-Length that EarlyClose announces.
const std::string small = pattern(0, 3000);

// kv_do keeps the body whatever the status, so a 404 gives 0 there but -1 from kv_do2 and kv_do3.
// Without Content-Length, kv_get_length fails while every body run succeeds by reading until the
// close.
const answer_case answer_cases[] = {
    {"Ok", [](const request&, connection& c) { send_body(c, 200, small); }, 0, 3000, 0, 0, 0, small},
    {"EndedByClose", [](const request&, connection& c) { send_body(c, 200, small, false); }, -1, 0, 0, 0, 0,
     small},
    {"EarlyClose",
     [](const request&, connection& c) {
       // The head promises 3000 bytes, but only 1500 follow before the handler returns.
       // kv_get_length, which reads only the head, succeeds, while every body run fails.
       c.send(status_head(200, {{"Content-Length", "3000"}}) + small.substr(0, 1500));
     },
     0, 3000, -1, -1, -1, ""},
    {"ErrorStatus", [](const request&, connection& c) { send_body(c, 404, small); }, -1, 0, 0, -1, -1, small},
    {"MalformedStatusLine", [](const request&, connection& c) { send_malformed_status(c); }, -1, 0, -1, -1,
     -1, ""},
    {"NothingAtAll", [](const request&, connection&) {}, -1, 0, -1, -1, -1, ""},
    {"RedirectFollowed",
     [](const request& req, connection& c) {
       // Only the request for /v is redirected; the followed request for /elsewhere gets the body.
       if (req.target == "/v")
         send_redirect(c, 302, "/elsewhere");
       else
         send_body(c, 200, small);
     },
     0, 3000, 0, 0, 0, small},
    {"RedirectLoop", [](const request&, connection& c) { send_redirect(c, 302, "/v"); }, -1, 0, -1, -1, -1,
     ""},
    {"RedirectToError",
     [](const request& req, connection& c) {
       // A 301 is followed like a 302, and the 404 at the end fails the file runs but not kv_do.
       if (req.target == "/v")
         send_redirect(c, 301, "/gone");
       else
         send_body(c, 404, small);
     },
     -1, 0, 0, -1, -1, small},
};

class Answer : public Transfer, public testing::WithParamInterface<answer_case> {};

TEST_P(Answer, EveryRunGivesItsResult) {
  const answer_case& c = GetParam();
  server s(c.answer);
  ASSERT_TRUE(s.listening());
  {
    // Each run gets its own handle inside a block, so the handle is finished and deleted before
    // the next run starts.
    handle_ptr h = stream_handle(s);
    // -5 shows whether kv_get_length wrote length at all; length is compared only on success.
    int32_t length = -5;
    EXPECT_EQ(kv_get_length(h.get(), &length), c.get_length) << "kv_get_length";
    if (c.get_length == 0) {
      EXPECT_EQ(length, c.length);
    }
  }
  {
    handle_ptr h = stream_handle(s);
    int32_t length = 0;
    const char* body = nullptr;
    EXPECT_EQ(kv_do(h.get(), &length, &body), c.do_) << "kv_do";
    if (c.do_ == 0) {
      EXPECT_EQ(std::string(body, static_cast<std::size_t>(length)), c.body);
    }
  }
  {
    handle_ptr h = stream_handle(s);
    int32_t percent = 0;
    const char* slot = nullptr;
    EXPECT_EQ(kv_do2(h.get(), out.c_str(), 0, 3000, &percent, &slot), c.do2) << "kv_do2";
    if (c.do2 == 0) {
      EXPECT_EQ(read_file(out), c.body);
    }
  }
  {
    handle_ptr h = stream_handle(s);
    // kv_do3 writes the same out file as kv_do2, so the file is compared only after kv_do3's own
    // success.
    EXPECT_EQ(kv_do3(h.get(), out.c_str(), 0, 4096, nullptr), c.do3) << "kv_do3";
    if (c.do3 == 0) {
      EXPECT_EQ(read_file(out), c.body);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Answer, testing::ValuesIn(answer_cases),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(Transfer, RefusedConnectionFails) {
  std::string origin;
  {
    // The server exists only inside this block. After it is destroyed only its origin is left to
    // connect to, and kv_do2 must return -1.
    server gone([](const request&, connection&) {});
    origin = gone.origin();
  }
  handle_ptr h = new_handle();
  ASSERT_EQ(kv_init_common(h.get(), (origin + "/v").c_str()), 0);
  int32_t percent = 0;
  const char* slot = nullptr;
  EXPECT_EQ(kv_do2(h.get(), out.c_str(), 0, 10, &percent, &slot), -1);
}

// --- kv_get_length reads the head only ---

struct length_case {
  const char* name;
  std::string head_length;  // value of Content-Length; empty: none
  int32_t result;
  int32_t length;
};

// 2147483647 is the largest int32_t and is stored as it is. One more does not fit and fails, and a
// head without Content-Length fails too.
const length_case length_cases[] = {
    {"Zero", "0", 0, 0},
    {"Largest", "2147483647", 0, 2147483647},
    {"TooLarge", "2147483648", -1, 0},
    {"Missing", "", -1, 0},
};

class Length : public testing::TestWithParam<length_case> {};

// The server sends the head and then a body that never ends: only a run that stops after the head
// returns.
TEST_P(Length, ComesFromTheHeadAlone) {
  const length_case& c = GetParam();
  server s([&c](const request&, connection& conn) {
    header_list headers = {{"Connection", "close"}};
    if (!c.head_length.empty()) headers.emplace_back("Content-Length", c.head_length);
    if (conn.send(status_head(200, headers))) send_pattern(conn, 0, UINT64_MAX);
  });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  int32_t length = -5;
  ASSERT_EQ(kv_get_length(h.get(), &length), c.result);
  if (c.result == 0) {
    EXPECT_EQ(length, c.length);
  }
}

INSTANTIATE_TEST_SUITE_P(Heads, Length, testing::ValuesIn(length_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// --- kv_do3: limit and callback ---

std::vector<int32_t> progress_calls;
// A plain function pointer carries no context, so each call goes into the global progress_calls,
// which is cleared before every run. The second argument must be 0 on every call.
void record_progress(int32_t written, int32_t unused) {
  EXPECT_EQ(unused, 0);
  progress_calls.push_back(written);
}

struct limit_case {
  const char* name;
  std::size_t sent;
  int32_t limit;
  std::size_t saved;
};

// A limit of 0 means no limit, and a limit above the body size saves the whole body. 1000 is not a
// multiple of the 700-byte pieces, so the cut falls inside a piece.
const limit_case limit_cases[] = {
    {"LimitCutsTheBody", 100'000, 1000, 1000},
    {"NoLimit", 100'000, 0, 100'000},
    {"LimitBeyondTheBody", 3000, 5000, 3000},
};

class Limit : public Transfer, public testing::WithParamInterface<limit_case> {};

TEST_P(Limit, FileAndCallbackStopAtTheLimit) {
  const limit_case& c = GetParam();
  server s([&c](const request&, connection& conn) {
    if (conn.send(status_head(200, {{"Content-Length", std::to_string(c.sent)}})))
      conn.send_in_pieces(pattern(0, c.sent), 700);
  });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  progress_calls.clear();
  ASSERT_EQ(kv_do3(h.get(), out.c_str(), c.limit, 4096, record_progress), 0);
  std::string saved = read_file(out);
  EXPECT_EQ(saved.size(), c.saved);
  EXPECT_EQ(pattern_mismatch(0, saved), saved.size());
  ASSERT_FALSE(progress_calls.empty());
  // The last callback reports the saved size, and the reported counts never go down.
  EXPECT_EQ(progress_calls.back(), static_cast<int32_t>(c.saved));
  for (std::size_t i = 1; i < progress_calls.size(); ++i) EXPECT_LE(progress_calls[i - 1], progress_calls[i]);
}

INSTANTIATE_TEST_SUITE_P(Limits, Limit, testing::ValuesIn(limit_cases),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(Transfer, RangeStartsAtTheOffset) {
  server s([](const request& req, connection& conn) { send_ranged(conn, req, 5000); });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // The range start is given as text. send_ranged answers from byte 1000 of a 5000-byte body, so
  // the file must hold 4000 bytes that match the pattern from offset 1000.
  kv_set_range(h.get(), "1000");
  int32_t percent = 0;
  const char* slot = nullptr;
  ASSERT_EQ(kv_do2(h.get(), out.c_str(), 0, 4000, &percent, &slot), 0);
  EXPECT_EQ(read_file(out), pattern(1000, 4000));
}

// Three handles run kv_do2 at the same time, each on its own thread and into its own file, against
// one server. State shared between handles would show as a failed result or a wrong file.
TEST_F(Transfer, HandlesRunOnSeveralThreadsAtOnce) {
  constexpr std::size_t size = 1'000'000;
  server s([](const request&, connection& conn) { send_generated(conn, size); });
  ASSERT_TRUE(s.listening());
  std::vector<std::thread> threads;
  // 1 marks a thread whose run never stored a result.
  int32_t results[3] = {1, 1, 1};
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] {
      handle_ptr h = stream_handle(s);
      int32_t percent = 0;
      const char* slot = nullptr;
      results[i] = kv_do2(h.get(), path("part" + std::to_string(i)).c_str(), 0, size, &percent, &slot);
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i], 0);
    EXPECT_EQ(read_file(path("part" + std::to_string(i))), pattern(0, size));
  }
}

}  // namespace
