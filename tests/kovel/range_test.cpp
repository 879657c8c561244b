// 64-bit lengths and resuming from an offset: what stays in the file for each kind of answer, what
// went over the wire, and positions past 2^31 and 2^32.
#include "kovel/Kv.h"
#include "tests/kovel/support.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace kovel_test;
using kovel_test::PrintTo;
using namespace gf::loopback;
using namespace std::chrono_literals;


// --- kv_get_length64 beside kv_get_length ---

struct length_case {
  const char* name;
  std::string head_length;  // value of Content-Length; empty: none
  int status;
  // The return the 64-bit export must give for this head; length64 is only compared when this is
  // 0.
  int32_t result64;
  std::int64_t length64;
  int32_t result32;  // the 32-bit export keeps refusing what does not fit
};

// The two exports differ on values past the 32-bit range: "2147483648" is 2^31, one past
// INT32_MAX, so kv_get_length64 returns 0 while kv_get_length returns -1. "9223372036854775808" is
// one past INT64_MAX and is refused by both. "TrailingJunk" is the one row where the 32-bit export
// returns 0 and the 64-bit export returns -1. For "Missing", the empty head_length means no
// Content-Length header is sent at all.
const length_case length_cases[] = {
    {"Zero", "0", 200, 0, 0, 0},
    {"TwoToThe31", "2147483648", 200, 0, 2'147'483'648, -1},
    {"PastTwoToThe32", "4294967297", 200, 0, 4'294'967'297, -1},
    {"Largest", "9223372036854775807", 200, 0, INT64_MAX, -1},
    {"Overflowing", "9223372036854775808", 200, -1, 0, -1},
    {"Negative", "-1", 200, -1, 0, -1},
    {"NotANumber", "many", 200, -1, 0, -1},
    {"TrailingJunk", "3000x", 200, -1, 0, 0},
    {"Missing", "", 200, -1, 0, -1},
    {"ErrorStatus", "4294967297", 404, -1, 0, -1},
};

class Length64 : public testing::TestWithParam<length_case> {};

// The body never ends: only a run that stops after the head returns.
TEST_P(Length64, ComesFromTheHeadAlone) {
  const length_case& c = GetParam();
  // The head goes out first; the body is a pattern of UINT64_MAX bytes, so it lasts as long as the
  // connection. A call that read the body instead of stopping after the head would never return.
  server s([&c](const request&, connection& conn) {
    header_list headers = {{"Connection", "close"}};
    if (!c.head_length.empty()) headers.emplace_back("Content-Length", c.head_length);
    if (conn.send(status_head(c.status, headers))) send_pattern(conn, 0, UINT64_MAX);
  });
  ASSERT_TRUE(s.listening());
  // -5 is a value no row expects, so a success that left the output untouched fails the comparison
  // below.
  std::int64_t length = -5;
  // Each call builds its own temporary handle from stream_handle(s). The 64-bit and 32-bit exports
  // therefore each make a separate request to the same server.
  ASSERT_EQ(kv_get_length64(stream_handle(s).get(), &length), c.result64);
  // On failure the output is not part of what is checked.
  if (c.result64 == 0) {
    EXPECT_EQ(length, c.length64);
  }
  int32_t length32 = -5;
  EXPECT_EQ(kv_get_length(stream_handle(s).get(), &length32), c.result32);
}

INSTANTIATE_TEST_SUITE_P(Heads, Length64, testing::ValuesIn(length_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// --- kv_do_range: what each answer leaves in the file ---

// How the server answers "Range: bytes=N-" on a stream of `total` bytes.
enum class answer { honour, ignore, other_start, other_total, no_content_range, short_body, not_found };

// Answers like a server of that kind and counts the body bytes it sent.
handler ranged_server(answer how, std::uint64_t total, std::atomic<std::uint64_t>& sent) {
  // The counter is captured by reference, so the atomic must outlive the server; every test
  // declares it before the server.
  return [how, total, &sent](const request& req, connection& conn) {
    const asked_range asked = asked_range_of(req);
    header_list head = {{"Connection", "close"}};
    std::uint64_t from = 0, count = total;
    int status = 200;
    // A 404 is sent before the Range header is looked at, and its "gone" body is not added to
    // `sent`.
    if (how == answer::not_found) {
      send_body(conn, 404, "gone");
      return;
    }
    // Only a "bytes=N-" request answered by a kind other than `ignore` gets a 206. A request
    // without a range, or an ignoring server, gets 200 with the whole stream from byte 0.
    if (asked.form == asked_range::from_offset && how != answer::ignore) {
      status = 206;
      // other_start begins one byte early: when 100000 is asked, the header reads "bytes
      // 99999-299999/300000" and 200001 bytes follow.
      from = how == answer::other_start ? asked.from - 1 : asked.from;
      count = total - from;
      // other_total keeps the right start and body but announces one byte more: "bytes
      // 100000-299999/300001".
      std::uint64_t announced = how == answer::other_total ? total + 1 : total;
      if (how != answer::no_content_range)
        head.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(total - 1) +
                                               "/" + std::to_string(announced));
    }
    // Content-Length is set before short_body halves the count. For offset 100000, the head
    // promises 200000 bytes but only 100000 are sent.
    head.emplace_back("Content-Length", std::to_string(count));
    if (how == answer::short_body) count /= 2;
    // If the head cannot be sent, nothing is counted.
    if (!conn.send(status_head(status, head))) return;
    // The body goes out from `from` in chunks of at most 16 KiB, so each pattern byte matches its
    // stream position. `sent` grows per chunk, so a client that hangs up mid-body leaves a partial
    // count.
    for (std::uint64_t at = from, end = from + count; at < end;) {
      const std::uint64_t n = std::min<std::uint64_t>(end - at, 16 * 1024);
      if (!send_pattern(conn, at, n)) return;
      sent += n;
      at += n;
    }
  };
}

constexpr std::int64_t total = 300'000;

// One run of kv_do_range against a server answering as `how`, with the file's contents before and
// after the run and the three figures the call reports.
struct range_case {
  const char* name;
  answer how;
  std::int64_t offset;
  std::string before;  // the file before the run; "-" for none
  int32_t result;
  std::string after;   // the file after the run; "=" for unchanged
  std::uint64_t sent;  // body bytes the server sent; `any` where the client hangs up at the head
  std::int64_t kept;   // -1: not stored
  bool asks = true;    // whether a request goes out at all
};

// Marks a row whose `sent` is not compared, because the client hangs up after the head and how
// much got out first varies.
constexpr std::uint64_t any = UINT64_MAX;
// The first 100000 stream bytes: what a resume from offset 100000 expects to find already in the
// file.
const std::string prefix = pattern(0, 100'000);
const std::string whole = pattern(0, total);

// Traced examples. ResumeSendsOnlyTheRest starts with 100000 bytes; the server sends 200000 and
// the file ends as the whole 300000, with kept 100000. ResumeCutsALongerFile ends as exactly the
// whole stream, so bytes past the offset are replaced. IgnoredRangeStartsOver gets a 200, and its
// 301000-byte file becomes the 300000 sent from zero, with kept 0. ShortBody keeps the prefix plus
// the 100000 that came, which is pattern(0, 200000). ShorterFile holds 99999 bytes, less than the
// offset, and fails without a request.
const range_case range_cases[] = {
    {"FromZero", answer::honour, 0, "stale bytes", 0, whole, total, 0},
    {"FromZeroMakesTheFile", answer::honour, 0, "-", 0, whole, total, 0},
    {"ResumeSendsOnlyTheRest", answer::honour, 100'000, prefix, 0, whole, total - 100'000, 100'000},
    {"ResumeCutsALongerFile", answer::honour, 100'000, prefix + std::string(total, 'x'), 0, whole,
     total - 100'000, 100'000},
    {"ResumeFromTheLastByte", answer::honour, total - 1, pattern(0, total - 1), 0, whole, 1, total - 1},
    {"IgnoredRangeStartsOver", answer::ignore, 100'000, std::string(total + 1000, 'x'), 0, whole, total, 0},
    {"OtherStartIsRefused", answer::other_start, 100'000, prefix, -3, "=", any, -1},
    {"OtherTotalIsRefused", answer::other_total, 100'000, prefix, -3, "=", any, -1},
    {"MissingContentRangeIsRefused", answer::no_content_range, 100'000, prefix, -3, "=", any, -1},
    {"ErrorStatusLeavesTheFile", answer::not_found, 100'000, prefix, -1, "=", 0, -1},
    {"ShortBodyFails", answer::short_body, 100'000, prefix, -1, pattern(0, 200'000), 100'000, 100'000},
    {"MissingFileFailsBeforeAnyRequest", answer::honour, 100'000, "-", -1, "-", 0, -1, false},
    {"ShorterFileFailsBeforeAnyRequest", answer::honour, 100'000, pattern(0, 99'999), -1, "=", 0, -1, false},
};

class Range : public gf::test::TempFolderTest, public testing::WithParamInterface<range_case> {};

TEST_P(Range, FileHoldsWhatTheAnswerAllows) {
  const range_case& c = GetParam();
  const std::string out = path("video.part");
  // A "-" row leaves the folder without the file.
  if (c.before != "-") write_file(out, c.before);
  std::atomic<std::uint64_t> sent{0};
  server s(ranged_server(c.how, total, sent));
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // Every output starts at -1, so a row expecting kept -1 also passes when the call never writes
  // kept.
  int32_t percent = -1;
  std::int64_t done = -1, kept = -1;
  EXPECT_EQ(kv_do_range(h.get(), out.c_str(), c.offset, total, &percent, &done, &kept), c.result);

  // "-" after the run means the file must not exist, as when the call fails before creating it.
  if (c.after == "-") {
    EXPECT_FALSE(std::filesystem::exists(out));
  } else {
    const std::string saved = read_file(out);
    const std::string& expected = c.after == "=" ? c.before : c.after;
    // Sizes are compared on their own and contents with a plain == check. A mismatch then reports
    // two numbers instead of printing strings hundreds of kilobytes long.
    EXPECT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << "the file differs from what it should hold";
  }
  s.stop();  // every handler has ended: the count is final
  // For `any` rows the count is not compared.
  if (c.sent != any) {
    EXPECT_EQ(sent.load(), c.sent);
  }
  EXPECT_EQ(kept, c.kept);
  // done counts the whole file including the kept prefix, so on success it equals total and
  // percent reaches 100.
  if (c.result == 0) {
    EXPECT_EQ(done, total);
    EXPECT_EQ(percent, 100);
  }
  // The range goes out exactly when there is an offset.
  const auto received = s.requests();
  // Rows with asks false must reach the server not at all, not even with a refused request.
  ASSERT_EQ(received.size(), c.asks ? 1u : 0u);
  if (!c.asks) return;
  const std::string* range = received[0].header("Range");
  // Offset 0 sends no Range header; any other offset N sends exactly "bytes=N-".
  if (c.offset == 0) {
    EXPECT_EQ(range, nullptr);
  } else {
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(*range, "bytes=" + std::to_string(c.offset) + "-");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Range, testing::ValuesIn(range_cases),
                         [](const auto& each) { return std::string(each.param.name); });

class RangeRun : public gf::test::TempFolderTest {};

// A range set before with kv_set_range must not make a partial answer pass for a whole one.
TEST_F(RangeRun, OffsetZeroDropsAnEarlierRange) {
  std::atomic<std::uint64_t> sent{0};
  server s(ranged_server(answer::honour, total, sent));
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // "5000" is set on the handle before the run. The run at offset 0 must still send no Range
  // header and take the 200 answer as the whole file.
  kv_set_range(h.get(), "5000");
  int32_t percent = 0;
  std::int64_t done = 0, kept = -1;
  const std::string out = path("video.part");
  ASSERT_EQ(kv_do_range(h.get(), out.c_str(), 0, total, &percent, &done, &kept), 0);
  EXPECT_EQ(read_file(out), whole);
  EXPECT_EQ(s.requests().at(0).header("Range"), nullptr);
}

// Only the final answer's head decides what stays: the redirect before it neither cuts the file nor
// passes for a refused range, and the range goes along to the new address.
TEST_F(RangeRun, ResumeFollowsARedirect) {
  std::atomic<std::uint64_t> sent{0};
  // Built once and called only for the moved request, so `sent` counts only the body after the
  // redirect.
  const handler honour = ranged_server(answer::honour, total, sent);
  server s([&honour](const request& req, connection& conn) {
    // The first request goes to "/v" and gets a 302; the second request, to "/moved", is answered
    // like an honouring server.
    if (req.target == "/v")
      send_redirect(conn, 302, "/moved");
    else
      honour(req, conn);
  });
  ASSERT_TRUE(s.listening());
  const std::string out = path("video.part");
  write_file(out, prefix);
  handle_ptr h = stream_handle(s);
  int32_t percent = 0;
  std::int64_t done = 0, kept = -1;
  ASSERT_EQ(kv_do_range(h.get(), out.c_str(), 100'000, total, &percent, &done, &kept), 0);
  // kept is 100000, so the 302 head was not taken as a refused range, and the prefix written
  // before was not cut.
  EXPECT_EQ(kept, 100'000);
  EXPECT_EQ(read_file(out), whole);
  s.stop();
  // 300000 - 100000 = 200000 bytes: only the rest went over the wire, after the redirect.
  EXPECT_EQ(sent.load(), static_cast<std::uint64_t>(total - 100'000));
  const auto received = s.requests();
  // The original request and the redirected one; the second still carries "bytes=100000-".
  ASSERT_EQ(received.size(), 2u);
  ASSERT_NE(received[1].header("Range"), nullptr);
  EXPECT_EQ(*received[1].header("Range"), "bytes=100000-");
}

TEST_F(RangeRun, BadArgumentsFailBeforeAnyRequest) {
  std::atomic<std::uint64_t> sent{0};
  server s(ranged_server(answer::honour, total, sent));
  ASSERT_TRUE(s.listening());
  const std::string out = path("video.part");
  write_file(out, prefix);
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0;
  // The rows are a negative offset, an offset equal to total (nothing left to fetch), a total of
  // zero and a negative total. Each row gets a fresh handle.
  const struct { std::int64_t offset, total; } cases[] = {{-1, total}, {total, total}, {0, 0}, {0, -5}};
  for (const auto& c : cases) {
    handle_ptr h = stream_handle(s);
    EXPECT_EQ(kv_do_range(h.get(), out.c_str(), c.offset, c.total, &percent, &done, &kept), -1)
        << c.offset << " of " << c.total;
  }
  handle_ptr h = stream_handle(s);
  // A null percent pointer is refused the same way.
  EXPECT_EQ(kv_do_range(h.get(), out.c_str(), 0, total, nullptr, &done, &kept), -1);
  // None of these calls reached the server, and the existing prefix is untouched.
  EXPECT_EQ(s.request_count(), 0u);
  EXPECT_EQ(read_file(out), prefix);
}

// Stopped while the rest arrives: the file keeps the prefix and what came, and the figures count both.
TEST_F(RangeRun, StopKeepsPrefixAndWhatCame) {
  // After 100000 kept bytes and 50000 arrived bytes, done is 150000 of 300000, which is the 50
  // percent checked below.
  constexpr std::int64_t offset = 100'000, came = 50'000;
  // The head matches a resume from 100000 of a 300000-byte stream. After 50000 body bytes the
  // connection is held open, so the run waits until it is stopped.
  server s([](const request&, connection& conn) {
    if (conn.send(status_head(206, {{"Content-Length", std::to_string(total - offset)},
                                    {"Content-Range", "bytes 100000-299999/300000"}})) &&
        send_pattern(conn, offset, came))
      conn.hold();
  });
  ASSERT_TRUE(s.listening());
  const std::string out = path("video.part");
  write_file(out, prefix);
  handle_ptr h = stream_handle(s);
  int32_t percent = 0;
  std::int64_t done = 0, kept = -1;
  std::atomic<int32_t> result{1};
  std::thread transfer(
      [&] { result = kv_do_range(h.get(), out.c_str(), offset, total, &percent, &done, &kept); });
  // done is written by the transfer thread, so it is read through atomic_ref with acquire, polling
  // each millisecond until it reaches 150000 or patience runs out.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::atomic_ref<std::int64_t>(done).load(std::memory_order_acquire) < offset + came &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  // kept already holds the offset while the rest is still arriving.
  EXPECT_EQ(std::atomic_ref<std::int64_t>(kept).load(std::memory_order_acquire), offset);
  EXPECT_EQ(watch(percent), 50);
  request_stop(h.get());
  transfer.join();
  // A stopped run returns -2, and the file is not cut back to the prefix.
  EXPECT_EQ(result.load(), -2);
  EXPECT_EQ(read_file(out), pattern(0, offset + came));
}

// --- starting over: an older file never keeps a stale tail, whatever the run gets ---

enum class start_over_answer { all, half_then_close, half_without_length, not_found, nobody };

// One way of fetching the whole stream from zero over a file that may already exist. The row gives
// the export to call, the file before the run, the kind of answer and the exact file expected
// after it.
struct start_over_case {
  const char* name;
  int32_t (*run)(kv_handle*, const std::string& path);
  std::string before;  // "-": no file
  start_over_answer how;
  std::string after;
};

// kv_do_range from offset 0 over the whole 300000 bytes.
int32_t range_from_zero(kv_handle* h, const std::string& path) {
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0;
  return kv_do_range(h, path.c_str(), 0, total, &percent, &done, &kept);
}
// kv_do2 with total cast to int32_t; 300000 fits.
int32_t do2_whole(kv_handle* h, const std::string& path) {
  int32_t percent = 0;
  return kv_do2(h, path.c_str(), 0, static_cast<int32_t>(total), &percent, nullptr);
}
int32_t do3_whole(kv_handle* h, const std::string& path) {
  return kv_do3(h, path.c_str(), 0, 4096, nullptr);
}

// 301000 bytes of 'x': any stale byte left past 300000, or inside it, shows in the comparison.
const std::string longer(total + 1000, 'x');
// The first 150000 stream bytes, the most a half answer delivers.
const std::string half = pattern(0, total / 2);

// Whatever the answer, the file ends as exactly what arrived. RangeBrokenOverALongerFile turns
// 301000 'x' bytes into the 150000 that came before the close. The refused and unanswered rows
// leave an empty file, not the old one.
const start_over_case start_over_cases[] = {
    {"RangeOverALongerFile", range_from_zero, longer, start_over_answer::all, whole},
    {"RangeOverAShorterFile", range_from_zero, std::string(10, 'x'), start_over_answer::all, whole},
    {"RangeOverAnEmptyFile", range_from_zero, "", start_over_answer::all, whole},
    {"RangeBrokenOverALongerFile", range_from_zero, longer, start_over_answer::half_then_close, half},
    {"RangeRefusedOverALongerFile", range_from_zero, longer, start_over_answer::not_found, ""},
    {"RangeUnansweredOverALongerFile", range_from_zero, longer, start_over_answer::nobody, ""},
    {"Do2OverALongerFile", do2_whole, longer, start_over_answer::all, whole},
    {"Do2ShortOverALongerFile", do2_whole, longer, start_over_answer::half_without_length, half},
    {"Do2RefusedOverALongerFile", do2_whole, longer, start_over_answer::not_found, ""},
    {"Do3OverALongerFile", do3_whole, longer, start_over_answer::all, whole},
    {"Do3MakesTheFile", do3_whole, "-", start_over_answer::all, whole},
};

class StartOver : public gf::test::TempFolderTest, public testing::WithParamInterface<start_over_case> {};

TEST_P(StartOver, FileEndsAsExactlyWhatCame) {
  const start_over_case& c = GetParam();
  server s([&c](const request& req, connection& conn) {
    const std::string length = std::to_string(total);
    switch (c.how) {
      case start_over_answer::all:
      // `nobody` shares the full answer, but its server is stopped before the run, so this handler
      // never runs for it.
      case start_over_answer::nobody:
        send_ranged(conn, req, total);
        return;
      case start_over_answer::half_then_close:
        // The head promises 300000 bytes, but only 150000 follow before the handler returns.
        if (conn.send(status_head(200, {{"Content-Length", length}}))) send_pattern(conn, 0, total / 2);
        return;
      case start_over_answer::half_without_length:
        // Without Content-Length the body ends only when the connection closes, after 150000
        // bytes.
        if (conn.send(status_head(200, {{"Connection", "close"}}))) send_pattern(conn, 0, total / 2);
        return;
      case start_over_answer::not_found:
        send_body(conn, 404, "gone");
        return;
    }
  });
  ASSERT_TRUE(s.listening());
  handle_ptr h = stream_handle(s);
  // Stopped after the handle is made, so the run gets no answer at all.
  if (c.how == start_over_answer::nobody) s.stop();
  const std::string out = path("video.part");
  if (c.before != "-") write_file(out, c.before);
  // The return value is not checked; only the file contents are.
  c.run(h.get(), out);
  const std::string saved = read_file(out);
  EXPECT_EQ(saved.size(), c.after.size());
  EXPECT_TRUE(saved == c.after) << "the file differs from what it should hold";
}

INSTANTIATE_TEST_SUITE_P(Files, StartOver, testing::ValuesIn(start_over_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// --- positions past 2^31 and 2^32 without writing gigabytes: the kept prefix is sparse ---

class FarOffset : public gf::test::TempFolderTest, public testing::WithParamInterface<std::int64_t> {};

TEST_P(FarOffset, TailIsAppendedAtItsPosition) {
  const std::int64_t offset = GetParam();
  // For the first parameter, 2147483655 + 3000000 = 2150483655 bytes in the stream.
  const std::int64_t far_total = offset + 3'000'000;
  std::atomic<std::uint64_t> sent{0};
  server s(ranged_server(answer::honour, static_cast<std::uint64_t>(far_total), sent));
  ASSERT_TRUE(s.listening());
  const std::string out = path("video.part");
  {
    // O_TRUNC drops any earlier contents. ftruncate then extends the file to the offset without
    // writing, so the kept prefix is a hole and takes no gigabytes on disk.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(offset)), 0);
    ::close(fd);
  }
  handle_ptr h = stream_handle(s);
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0;
  // Only changes are recorded, keeping the list short during a 3000000-byte tail.
  std::vector<std::int64_t> seen;  // done as another thread sees it
  std::atomic<int32_t> result{1};
  std::thread transfer(
      [&] { result = kv_do_range(h.get(), out.c_str(), offset, far_total, &percent, &done, &kept); });
  // result starts at 1, which the loop treats as still running. done is sampled every 200
  // microseconds with acquire through atomic_ref.
  while (result.load() == 1) {
    const std::int64_t now = std::atomic_ref<std::int64_t>(done).load(std::memory_order_acquire);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    std::this_thread::sleep_for(200us);
  }
  transfer.join();
  ASSERT_EQ(result.load(), 0);
  // The sparse prefix counts as kept, with its full 64-bit size.
  EXPECT_EQ(kept, offset);
  EXPECT_EQ(done, far_total);
  EXPECT_EQ(percent, 100);
  // done never goes backwards between samples.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
  // Every sample is either the starting 0 or within [offset, far_total]. For offset 2147483655,
  // any other value below 2147483655 fails.
  for (std::int64_t d : seen) EXPECT_TRUE(d == 0 || (d >= offset && d <= far_total)) << d;
  s.stop();
  // Only the 3000000-byte tail went over the wire.
  EXPECT_EQ(sent.load(), 3'000'000u);

  EXPECT_EQ(std::filesystem::file_size(out), static_cast<std::uintmax_t>(far_total));
  std::ifstream in(out, std::ios::binary);
  // Reads the tail back at its 64-bit position and compares it with the pattern from that same
  // position. A result equal to tail.size() is what a full match gives.
  in.seekg(static_cast<std::streamoff>(offset));
  std::string tail(3'000'000, '\0');
  ASSERT_TRUE(in.read(tail.data(), static_cast<std::streamsize>(tail.size())));
  EXPECT_EQ(pattern_mismatch(static_cast<std::uint64_t>(offset), tail), tail.size());
}

// Just past 2^31, just past 2^32, and a position above 6*10^9.
INSTANTIATE_TEST_SUITE_P(Positions, FarOffset,
                         testing::Values(std::int64_t{2'147'483'648} + 7,
                                         std::int64_t{4'294'967'296} + 12'345, std::int64_t{6'000'000'001}),
                         [](const auto& each) { return "At" + std::to_string(each.param); });

}  // namespace
