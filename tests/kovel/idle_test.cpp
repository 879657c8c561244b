// A run that receives nothing for the idle limit fails. The limit is shortened here through the
// library's internal setting, which is the same value that is 120 s in the shipped library.
#include "kovel/Kv.h"
#include "kovel/internal.h"
#include "tests/kovel/short_idle.h"
#include "tests/kovel/support.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <gtest/gtest.h>

namespace {

using namespace kovel_test;
using kovel_test::PrintTo;
using namespace gf::loopback;
using namespace std::chrono_literals;

using run_fn = int32_t (*)(kv_handle*, const std::string&);

// head says whether the server sends an answer head before falling silent, and bytes how many body
// bytes follow it.
struct idle_case {
  const char* name;
  bool head;
  std::uint64_t bytes;
  run_fn run;
  bool stream;  // the run writes into a file
};

// The total of 1000000 is more than any case sends, so the run can only end through the silence.
int32_t run_do2(kv_handle* h, const std::string& path) {
  int32_t percent = 0;
  const char* slot = nullptr;
  return kv_do2(h, path.c_str(), 0, 1'000'000, &percent, &slot);
}

int32_t run_do(kv_handle* h, const std::string&) {
  int32_t length = 0;
  const char* body = nullptr;
  return kv_do(h, &length, &body);
}

int32_t run_do_range(kv_handle* h, const std::string& path) {
  int32_t percent = 0;
  std::int64_t done = 0, kept = 0;
  return kv_do_range(h, path.c_str(), 0, 1'000'000, &percent, &done, &kept);
}

const idle_case idle_cases[] = {
    {"StreamSilentFromTheStart", false, 0, run_do2, true},
    {"StreamSilentAfterSomeBytes", true, 50'000, run_do2, true},
    {"MemorySilentAfterTheHead", true, 0, run_do, false},
    {"RangeSilentFromTheStart", false, 0, run_do_range, true},
    {"RangeSilentAfterSomeBytes", true, 50'000, run_do_range, true},
};

class Idle : public ShortIdleTest, public testing::WithParamInterface<idle_case> {};

TEST_P(Idle, RunFailsAfterTheLimit) {
  const idle_case& c = GetParam();
  // The server answers as the case says and then sends nothing more while keeping the connection.
  server s(quiet_after(c.head, c.bytes));
  ASSERT_TRUE(s.listening());
  handle_ptr h = new_handle();
  ASSERT_EQ(kv_init_common(h.get(), (s.origin() + "/v").c_str()), 0);
  // The same file path is passed to every run kind; kv_do takes none and keeps the body in memory.
  EXPECT_EQ(c.run(h.get(), path("video.bin")), -1);
  if (c.stream) {
    // A stream run keeps what it received, so the file holds exactly the bytes sent before the
    // silence.
    EXPECT_EQ(read_file(path("video.bin")).size(), c.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Silences, Idle, testing::ValuesIn(idle_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// This test has no ShortIdleTest fixture, so it sees the library's unshortened limit.
TEST(IdleLimit, IsTwoMinutesByDefault) {
  EXPECT_EQ(kovel::idle_limit(), 120s);
}

}  // namespace
