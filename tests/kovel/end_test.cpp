// Why a run ended: each kind of answer, local failure and stop against the reason and status every run
// export records. The idle limit is shortened through the library's internal setting.
#include "kovel/Kv.h"
#include "kovel/internal.h"
#include "tests/kovel/short_idle.h"
#include "tests/kovel/support.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace kovel_test;
using kovel_test::PrintTo;
using namespace gf::loopback;
using namespace std::chrono_literals;

// Every served stream is this many bytes; the short and stalled answers deliver half of it,
// 150000.
constexpr std::int64_t total = 300'000;

// How the server answers a stream of `total` bytes.
enum class serve { nobody, whole, busy, not_found, half_then_close, half_then_quiet, quiet, no_length, other_start };

// Builds the loopback handler for one way of answering; hold leaves a connection open without
// sending more, which the shortened idle limit then turns into a stall.
handler server_for(serve how) {
  return [how](const request& req, connection& conn) {
    const auto half = static_cast<std::uint64_t>(total / 2);
    const std::string length = std::to_string(total);
    switch (how) {
      // The nobody server answers like whole, but the test stops it before any request, so this
      // handler is never reached.
      case serve::nobody:
      case serve::whole:
        send_ranged(conn, req, total);
        return;
      case serve::busy:
        send_body(conn, 503, "busy");
        return;
      case serve::not_found:
        send_body(conn, 404, "gone");
        return;
      case serve::half_then_close:
        // Announces the full length, sends only half and closes, so the body ends short of its
        // Content-Length.
        if (conn.send(status_head(200, {{"Content-Length", length}}))) send_pattern(conn, 0, half);
        conn.close();
        return;
      case serve::half_then_quiet:
        if (conn.send(status_head(200, {{"Content-Length", length}})) && send_pattern(conn, 0, half)) conn.hold();
        return;
      case serve::quiet:
        conn.hold();
        return;
      case serve::no_length:
        // No Content-Length is sent: runs told the total still end short, while a size request has
        // no length to read and reports a bad answer.
        if (conn.send(status_head(200, {{"Connection", "close"}}))) send_pattern(conn, 0, half);
        return;
      // Answers with a range starting at byte 5 whatever was asked, so a resume from byte 100 gets
      // a range of another start.
      case serve::other_start:
        if (conn.send(status_head(206, {{"Content-Length", "10"}, {"Content-Range", "bytes 5-14/" + length}})))
          send_pattern(conn, 5, 10);
        return;
    }
  };
}

using run_fn = int32_t (*)(kv_handle*, const std::string& folder);

int32_t length32(kv_handle* h, const std::string&) {
  int32_t length = 0;
  return kv_get_length(h, &length);
}
int32_t length64(kv_handle* h, const std::string&) {
  std::int64_t length = 0;
  return kv_get_length64(h, &length);
}
int32_t memory(kv_handle* h, const std::string&) {
  int32_t length = 0;
  const char* body = nullptr;
  return kv_do(h, &length, &body);
}
int32_t do2_into(kv_handle* h, const std::string& path) {
  int32_t percent = 0;
  const char* slot = nullptr;
  return kv_do2(h, path.c_str(), 0, static_cast<int32_t>(total), &percent, &slot);
}
int32_t do2(kv_handle* h, const std::string& folder) {
  return do2_into(h, folder + "/video.part");
}
// Writing into /dev/full fails on Linux with no space left, which the run reports as a write
// failure after the head has arrived.
int32_t do2_disk_full(kv_handle* h, const std::string&) {
  return do2_into(h, "/dev/full");
}
// A stop set before the run makes it return -2 without recording any status.
int32_t do2_stopped_before(kv_handle* h, const std::string& folder) {
  kv_stop(h);
  return do2(h, folder);
}
int32_t do3(kv_handle* h, const std::string& folder) {
  return kv_do3(h, (folder + "/video.part").c_str(), 0, 4096, nullptr);
}
int32_t range_into(kv_handle* h, const std::string& path, std::int64_t offset) {
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0;
  return kv_do_range(h, path.c_str(), offset, total, &percent, &done, &kept);
}
int32_t range(kv_handle* h, const std::string& folder) {
  return range_into(h, folder + "/video.part", 0);
}
int32_t range_missing_folder(kv_handle* h, const std::string& folder) {
  return range_into(h, folder + "/gone/video.part", 0);
}
// Seeds the part file with the first 100 pattern bytes and resumes from there; the whole server
// then answers 206.
int32_t resume(kv_handle* h, const std::string& folder) {
  std::ofstream(folder + "/video.part", std::ios::binary) << pattern(0, 100);
  return range_into(h, folder + "/video.part", 100);
}
// Stopped from another thread once bytes have arrived.
int32_t range_stopped_midway(kv_handle* h, const std::string& folder) {
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0;
  // result stays 1 until the thread stores the run's return, so the wait below also ends if the
  // run finishes before any byte arrives.
  std::atomic<int32_t> result{1};
  std::thread run([&] { result = kv_do_range(h, (folder + "/video.part").c_str(), 0, total, &percent, &done, &kept); });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // done is written by the running thread, so it is read through atomic_ref with acquire ordering
  // rather than as a plain integer.
  while (std::atomic_ref<std::int64_t>(done).load(std::memory_order_acquire) == 0 && result.load() == 1 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(kv_end_reason(h), KV_END_NONE);  // still running
  kv_stop(h);
  // Joining before returning keeps percent, done and kept alive while the run can still write
  // them.
  run.join();
  return result;
}

// One expected outcome: the return of run, the end reason, and the HTTP status recorded, which
// stays 0 when no answer head was taken in.
struct end_case {
  const char* name;
  serve how;
  run_fn run;
  int32_t result;
  int32_t reason;
  int32_t status;
};

// Read across: a 404 fails file and size runs but is a finished body for kv_do; a body without
// length still returns 0 from kv_do2 while its reason says short; refusals, stops before the run
// and the missing folder record status 0; ResumeDone records 206 because the run asked from byte
// 100.
const end_case end_cases[] = {
    {"RefusedConnection", serve::nobody, range, -1, KV_END_CONNECTION, 0},
    {"RefusedConnectionOfASizeRequest", serve::nobody, length64, -1, KV_END_CONNECTION, 0},
    {"ServiceUnavailable", serve::busy, range, -1, KV_END_HTTP_STATUS, 503},
    {"ServiceUnavailableForASize", serve::busy, length64, -1, KV_END_HTTP_STATUS, 503},
    {"NotFound", serve::not_found, do2, -1, KV_END_HTTP_STATUS, 404},
    {"NotFoundForASize", serve::not_found, length32, -1, KV_END_HTTP_STATUS, 404},
    {"NotFoundIsABodyInMemory", serve::not_found, memory, 0, KV_END_DONE, 404},
    {"ShortBody", serve::half_then_close, range, -1, KV_END_SHORT_BODY, 200},
    {"ShortBodyIntoKvDo2", serve::half_then_close, do2, -1, KV_END_SHORT_BODY, 200},
    {"ShortBodyThatKvDo2StillTakes", serve::no_length, do2, 0, KV_END_SHORT_BODY, 200},
    {"ShortBodyWithoutLength", serve::no_length, range, -1, KV_END_SHORT_BODY, 200},
    {"StalledMidway", serve::half_then_quiet, range, -1, KV_END_STALLED, 200},
    {"StalledBeforeTheHead", serve::quiet, length64, -1, KV_END_STALLED, 0},
    {"DiskFull", serve::whole, do2_disk_full, -1, KV_END_WRITE, 200},
    {"MissingFolder", serve::whole, range_missing_folder, -1, KV_END_WRITE, 0},
    {"StoppedMidway", serve::half_then_quiet, range_stopped_midway, -2, KV_END_STOPPED, 200},
    {"StoppedBeforeItRuns", serve::whole, do2_stopped_before, -2, KV_END_STOPPED, 0},
    {"NoLengthForASize", serve::no_length, length64, -1, KV_END_BAD_ANSWER, 200},
    {"RangeOfAnotherStart", serve::other_start, resume, -3, KV_END_RANGE, 206},
    {"LengthDone", serve::whole, length32, 0, KV_END_DONE, 200},
    {"Length64Done", serve::whole, length64, 0, KV_END_DONE, 200},
    {"MemoryDone", serve::whole, memory, 0, KV_END_DONE, 200},
    {"Do2Done", serve::whole, do2, 0, KV_END_DONE, 200},
    {"Do3Done", serve::whole, do3, 0, KV_END_DONE, 200},
    {"RangeDone", serve::whole, range, 0, KV_END_DONE, 200},
    {"ResumeDone", serve::whole, resume, 0, KV_END_DONE, 206},
};

// ShortIdleTest supplies the folder used by the runs and the shortened idle limit that lets the
// stall cases end quickly.
class EndReason : public ShortIdleTest, public testing::WithParamInterface<end_case> {};

TEST_P(EndReason, RunRecordsWhyItEnded) {
  const end_case& c = GetParam();
  server s(server_for(c.how));
  ASSERT_TRUE(s.listening());
  const std::string address = s.origin() + "/v";
  // The origin is read before stopping, so the handle is prepared for an address whose listener is
  // gone.
  if (c.how == serve::nobody) s.stop();  // its port now refuses connections
  handle_ptr h = new_handle();
  ASSERT_EQ(kv_init_common(h.get(), address.c_str()), 0);
  EXPECT_EQ(kv_end_reason(h.get()), KV_END_NONE);
  // The reason and status are read only after the run returns, and they stay until the handle is
  // prepared again.
  EXPECT_EQ(c.run(h.get(), folder), c.result);
  EXPECT_EQ(kv_end_reason(h.get()), c.reason);
  EXPECT_EQ(kv_end_status(h.get()), c.status);
  // A new preparation forgets the last run.
  ASSERT_EQ(kv_init_common(h.get(), address.c_str()), 0);
  EXPECT_EQ(kv_end_reason(h.get()), KV_END_NONE);
  EXPECT_EQ(kv_end_status(h.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndReason, testing::ValuesIn(end_cases),
                         [](const auto& each) { return std::string(each.param.name); });

class EndReasonCall : public gf::test::TempFolderTest {};

TEST_F(EndReasonCall, CallsThatCannotRunSayBadCall) {
  server s(server_for(serve::whole));
  ASSERT_TRUE(s.listening());
  const std::string address = s.origin() + "/v";
  const std::string part = path("video.part");
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0, length = 0;
  // Each call is refused before it can send anything, leaving BAD_CALL and status 0; RunTwice
  // returns 99 if its first, valid run fails, so only its second call is judged, and NoTotal
  // passes a total of 0.
  const struct {
    const char* name;
    std::function<int32_t(kv_handle*)> run;
  } calls[] = {
      {"RunTwice", [&](kv_handle* h) { return kv_get_length64(h, &length) == 0 ? kv_get_length64(h, &length) : 99; }},
      {"NoLengthSlot", [&](kv_handle* h) { return kv_get_length64(h, nullptr); }},
      {"NoPath", [&](kv_handle* h) { return kv_do_range(h, nullptr, 0, total, &percent, &done, &kept); }},
      {"OffsetPastTotal", [&](kv_handle* h) { return kv_do_range(h, part.c_str(), total, total, &percent, &done, &kept); }},
      {"ResumeWithoutFile", [&](kv_handle* h) { return kv_do_range(h, part.c_str(), 10, total, &percent, &done, &kept); }},
      {"NoTotal", [&](kv_handle* h) { return kv_do2(h, part.c_str(), 0, 0, &percent, nullptr); }},
  };
  for (const auto& call : calls) {
    // A fresh handle per call keeps one call's run from turning the next call into a second run.
    handle_ptr h = new_handle();
    ASSERT_EQ(kv_init_common(h.get(), address.c_str()), 0);
    EXPECT_EQ(call.run(h.get()), -1) << call.name;
    EXPECT_EQ(kv_end_reason(h.get()), KV_END_BAD_CALL) << call.name;
    EXPECT_EQ(kv_end_status(h.get()), 0) << call.name;
  }
  // Only the run twice went out.
  EXPECT_EQ(s.request_count(), 1u);
  // Without a prepared request there is nothing to tell, and kv_stop takes NULL.
  handle_ptr bare = new_handle();
  // A handle with nothing prepared reports NONE, the same as a null handle.
  EXPECT_EQ(kv_end_reason(bare.get()), KV_END_NONE);
  EXPECT_EQ(kv_end_reason(nullptr), KV_END_NONE);
  EXPECT_EQ(kv_end_status(nullptr), 0);
  kv_stop(nullptr);
}

}  // namespace
