// A stream past 2^32 bytes through the real worker and the stand-in service, stopped past 2^31 and past
// 2^32 and resumed each time. Slow under the sanitizers (gigabytes through instrumented code), so
// there it is skipped; it runs in the plain pass.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/downloading/download_fixture.h"
#include "tools/loopback/pattern.h"
#include "tools/standin/catalogue.h"

namespace gf {
namespace {

using test::DownloadFixture;
using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::int64_t two_31 = std::int64_t{1} << 31;
constexpr std::int64_t two_32 = std::int64_t{1} << 32;

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::int64_t length_of(const std::string& p) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(p, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

// Where the saved file first differs from the generated stream, reading it piece by piece; its length
// when it holds the stream.
std::int64_t first_difference(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> saved(1 << 20), expected(1 << 20);
  std::int64_t at = 0;
  while (in.read(saved.data(), static_cast<std::streamsize>(saved.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    loopback::fill_pattern(static_cast<std::uint64_t>(at), std::span<char>(expected.data(), got));
    if (std::memcmp(saved.data(), expected.data(), got) != 0)
      return at + static_cast<std::int64_t>(loopback::pattern_mismatch(static_cast<std::uint64_t>(at),
                                                                       std::string_view(saved.data(), got)));
    at += static_cast<std::int64_t>(got);
  }
  return at;
}

class LargeStreamTest : public DownloadFixture {};

TEST_F(LargeStreamTest, AStreamPast4GiBIsResumedPast2GiBAndPast4GiBIntoAWholeFile) {
#if defined(GF_SANITIZED)
  GTEST_SKIP() << "gigabytes through sanitizer instrumentation: plain pass only";
#endif
  const std::int64_t total = two_32 + (std::int64_t{1} << 24) + 12345;
  const std::string id = standin::generated_id('g', total);
  file_name_ = "large.webm";
  const std::string target = path(file_name_), part = target + ".part";
  const long rss_before = peak_rss_kib();
  std::chrono::duration<double> transferring{};
  std::int64_t transferred = 0;

  // Runs one attempt; stops it once its partial file holds more than `stop_past` bytes (never when 0).
  auto attempt = [&](std::int64_t stop_past) {
    const std::int64_t kept = length_of(part);
    const auto start = steady::now();
    const task_id task = add(id);
    if (stop_past > 0) {
      while (length_of(part) <= stop_past && session_->running_count.value() > 0) std::this_thread::sleep_for(2ms);
      session_->stop(task);
    }
    session_->wait_all();
    transferring += steady::now() - start;
    const std::int64_t now = std::filesystem::exists(part) ? length_of(part) : length_of(target);
    transferred += now - kept;
    return task;
  };

  for (const std::int64_t stop_past : {two_31, two_32}) {
    SCOPED_TRACE(stop_past);
    const task_id task = attempt(stop_past);
    EXPECT_EQ(shell_.events_of(task).back().outcome, task_outcome::stopped);
    EXPECT_GT(length_of(part), stop_past);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  const std::int64_t kept = length_of(part);
  const task_id last = attempt(0);

  const auto events = shell_.events_of(last);
  ASSERT_EQ(events.back().outcome, task_outcome::done);
  EXPECT_EQ(events.back().texts.bytes, "4112.12 MB");
  int percent = 0;
  for (const auto& e : events) {
    if (e.ended || e.figures.total == 0) continue;
    EXPECT_EQ(e.figures.total, total);
    EXPECT_GE(e.figures.percent, percent);
    percent = e.figures.percent;
  }
  EXPECT_EQ(session_->download_list.find(id)->percent, 100);
  // Each resumed attempt asked only for the rest.
  std::vector<std::string> ranges;
  for (const auto& r : service_.server().requests())
    if (const std::string* range = r.header("Range");
        range != nullptr && r.target.find(id) != std::string::npos)
      ranges.push_back(*range);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges.back(), "bytes=" + std::to_string(kept) + "-");

  EXPECT_EQ(length_of(target), total);
  EXPECT_EQ(first_difference(target), total);
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_EQ(transferred, total);  // every byte once

  const long rss_growth_kib = peak_rss_kib() - rss_before;
  EXPECT_LT(rss_growth_kib, 64 * 1024) << "memory grows with the stream";
  std::printf(
      "%lld bytes in %.1f s of transfer (%.0f MB/s, stopped and resumed twice), peak RSS %ld KiB "
      "(+%ld KiB over the test)\n",
      static_cast<long long>(total), transferring.count(),
      static_cast<double>(total) / 1048576.0 / transferring.count(), peak_rss_kib(), rss_growth_kib);
  std::filesystem::remove(target);
}

}  // namespace
}  // namespace gf
