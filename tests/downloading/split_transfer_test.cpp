// A stream fetched over several connections from the stand-in service: the file it gives, the ranges it
// asks for, a stop and a resume under another connection count, and the answers that end the split.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/downloading/split_transfer.h"
#include "kovel/Kv.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/pattern.h"
#include "tools/standin/catalogue.h"
#include "tools/standin/service.h"

namespace gf {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t mib = 1 << 20;

TEST(FirstRanges, ShareTheMissingBytesOut) {
  const struct {
    const char* name;
    range_list missing;
    int connections;
    range_list expected;
  } cases[] = {
      {"one run, four connections", {{0, 8 * mib}}, 4, {{0, 2 * mib}, {2 * mib, 4 * mib}, {4 * mib, 6 * mib},
                                                        {6 * mib, 8 * mib}}},
      {"uneven run", {{10, 10 + 3 * mib + 1}}, 2, {{10, 10 + 3 * mib / 2}, {10 + 3 * mib / 2, 10 + 3 * mib + 1}}},
      {"no range below a MiB", {{0, 3 * mib}}, 8, {{0, mib}, {mib, 2 * mib}, {2 * mib, 3 * mib}}},
      {"less than a MiB", {{5, 1000}}, 4, {{5, 1000}}},
      {"one connection", {{0, 8 * mib}}, 1, {{0, 8 * mib}}},
      {"runs shared by size",
       {{0, 2 * mib}, {4 * mib, 10 * mib}},
       4,
       {{0, 2 * mib}, {4 * mib, 6 * mib}, {6 * mib, 8 * mib}, {8 * mib, 10 * mib}}},
      {"a small run is one range", {{0, 100}, {mib, 9 * mib}}, 2, {{0, 100}, {mib, 5 * mib}, {5 * mib, 9 * mib}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_ranges(c.missing, c.connections), c.expected);
  }
}

TEST(WorthSplitting, NeedsAMiBForEachConnection) {
  EXPECT_TRUE(worth_splitting(4 * mib, 4));
  EXPECT_FALSE(worth_splitting(4 * mib - 1, 4));
  EXPECT_FALSE(worth_splitting(100 * mib, 1));
  EXPECT_FALSE(worth_splitting(0, 0));
}

// "bytes=a-b" as [a, b + 1); "bytes=a-" up to `total`.
byte_range asked_range(const std::string& text, std::int64_t total) {
  byte_range r{-1, -1};
  if (!text.starts_with("bytes=")) return r;
  const std::size_t dash = text.find('-');
  r.first = std::stoll(text.substr(6, dash - 6));
  r.end = dash + 1 < text.size() ? std::stoll(text.substr(dash + 1)) + 1 : total;
  return r;
}

class SplitTransfer : public test::TempFolderTest {
 protected:
  split_job job_for(const std::string& id, std::int64_t total, int connections) {
    split_job job;
    job.address = service_.origin() + "/videoplayback?id=" + id + "&itag=43";
    job.proxy = service_.origin();
    job.part = path(id) + ".part";
    job.total = total;
    job.connections = connections;
    saved_.clear();
    job.save = [this](const range_list& in) {
      const std::lock_guard lock(saved_guard_);
      saved_ = in;
    };
    return job;
  }

  // The ranges of the stream requests for `id` from the `from`-th on.
  std::vector<byte_range> asked(const std::string& id, std::int64_t total, std::size_t from = 0) {
    std::vector<byte_range> out;
    const auto ranges = service_.stream_ranges(id);
    for (std::size_t i = from; i < ranges.size(); ++i) out.push_back(asked_range(ranges[i], total));
    return out;
  }

  // Every byte of `in` in the file holds the stream's byte.
  static testing::AssertionResult holds_stream(const std::string& file, const range_list& in) {
    std::ifstream f(file, std::ios::binary);
    for (const byte_range& r : in) {
      std::string bytes(static_cast<std::size_t>(r.end - r.first), '\0');
      f.seekg(r.first);
      if (!f.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return testing::AssertionFailure() << "cannot read [" << r.first << ", " << r.end << ")";
      if (const std::size_t bad = loopback::pattern_mismatch(static_cast<std::uint64_t>(r.first), bytes);
          bad != bytes.size())
        return testing::AssertionFailure() << "byte " << r.first + static_cast<std::int64_t>(bad) << " differs";
    }
    return testing::AssertionSuccess();
  }

  static testing::AssertionResult whole_stream(const std::string& file, std::int64_t total) {
    std::error_code ec;
    const auto length = std::filesystem::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(length) != total)
      return testing::AssertionFailure() << "length " << length << " of " << total;
    return holds_stream(file, {{0, total}});
  }

  // No two asked ranges overlap, except that a range taken over from a running one lies within it; and
  // each asked range up to the next one's start is fetched once: together exactly `missing`.
  static testing::AssertionResult fetched_once(std::vector<byte_range> asked, const range_list& missing) {
    std::sort(asked.begin(), asked.end(), [](const byte_range& a, const byte_range& b) { return a.first < b.first; });
    range_list fetched;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      const byte_range& a = asked[i];
      if (a.first < 0 || a.end <= a.first) return testing::AssertionFailure() << "range " << i << " malformed";
      for (std::size_t j = i + 1; j < asked.size(); ++j) {
        const byte_range& b = asked[j];
        if (b.first == a.first) return testing::AssertionFailure() << "two ranges start at " << a.first;
        if (b.first < a.end && b.end > a.end)
          return testing::AssertionFailure() << "[" << a.first << ", " << a.end << ") and [" << b.first << ", "
                                             << b.end << ") overlap";
      }
      const std::int64_t next = i + 1 < asked.size() ? asked[i + 1].first : a.end;
      fetched.push_back({a.first, std::min(a.end, next)});
    }
    for (std::size_t i = 1; i < fetched.size(); ++i)
      if (fetched[i].first < fetched[i - 1].end) return testing::AssertionFailure() << "fetched twice";
    if (joined(fetched) != missing) return testing::AssertionFailure() << "fetched bytes differ from missing ones";
    return testing::AssertionSuccess();
  }

  // Writes the stream's bytes of `in` into the partial file and 'x' between them.
  void prepare_part(const std::string& part, const range_list& in) {
    std::string bytes(static_cast<std::size_t>(in.empty() ? 0 : in.back().end), 'x');
    for (const byte_range& r : in) {
      const std::string p = loopback::pattern(static_cast<std::uint64_t>(r.first), static_cast<std::size_t>(r.end - r.first));
      std::copy(p.begin(), p.end(), bytes.begin() + r.first);
    }
    write_file(part, bytes);
  }

  range_list saved() {
    const std::lock_guard lock(saved_guard_);
    return saved_;
  }

  standin::running_service service_;
  std::mutex saved_guard_;
  range_list saved_;
};

TEST_F(SplitTransfer, GivesTheWholeStreamAskingEachMissingByteOnce) {
  const std::int64_t total = 12 * mib + 12345;
  const struct {
    const char* name;
    int connections;
    range_list have;
  } cases[] = {
      {"two connections", 2, {}},
      {"eight connections", 8, {}},
      {"more connections than MiBs", 16, {{0, 2 * mib}, {3 * mib, total}}},
      {"holes left by an earlier split", 3, {{0, mib}, {3 * mib, 5 * mib + 7}, {9 * mib, 10 * mib}}},
      {"holes over one connection", 1, {{mib, 2 * mib}, {8 * mib, 9 * mib}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = standin::generated_id('g', total + c.connections);  // a video per case
    const std::int64_t size = total + c.connections;
    split_job job = job_for(id, size, c.connections);
    prepare_part(job.part, c.have);
    job.have = c.have;
    split_progress progress;
    EXPECT_EQ(run_split_transfer(job, progress), split_end::complete);
    EXPECT_TRUE(whole_stream(job.part, size));
    EXPECT_EQ(progress.done.load(), size);
    const auto ranges = asked(id, size);
    EXPECT_TRUE(fetched_once(ranges, missing_ranges(c.have, size)));
    EXPECT_GE(ranges.size(), std::min<std::size_t>(static_cast<std::size_t>(c.connections),
                                                    first_ranges(missing_ranges(c.have, size), c.connections).size()));
  }
}

// Every connection stalls after half its range; the record names what came, a stop ends them all at
// once, and a later transfer under another connection count asks for the rest only.
TEST_F(SplitTransfer, AStoppedTransferResumesWithWhatIsMissing) {
  const std::int64_t total = 16 * mib + 3;
  const struct {
    int first, second;
  } cases[] = {{4, 3}, {8, 1}, {2, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second) + " connections");
    const std::string id = standin::generated_id('g', total + c.first);
    const std::int64_t size = total + c.first;
    service_.script(id, std::vector<standin::scripted>(static_cast<std::size_t>(c.first),
                                                       standin::scripted::stall_half));
    split_job job = job_for(id, size, c.first);
    split_progress progress;
    split_end end = split_end::complete;
    std::thread transfer([&] { end = run_split_transfer(job, progress); });
    // Each range stalls at its half.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (progress.done.load() < size / 2 - c.first && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(10ms);
    // While it runs, the record keeps up with what came within a few seconds.
    while (bytes_of(saved()) < progress.done.load() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(holds_stream(job.part, saved()));
    const auto stopped_at = std::chrono::steady_clock::now();
    progress.stop = true;
    transfer.join();
    // Ends within about a second of the stop (kovel looks at it every second).
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 3s);
    EXPECT_EQ(end, split_end::stopped);
    const range_list in = saved();
    EXPECT_EQ(bytes_of(in), progress.done.load());
    EXPECT_GE(bytes_of(in), size / 2 - c.first);
    EXPECT_TRUE(holds_stream(job.part, in));

    const std::size_t before = service_.stream_ranges(id).size();
    resume_record record{id, "video:webm", size, in};
    ASSERT_TRUE(write_resume_record(path(id), record));
    split_job again = job_for(id, size, c.second);
    again.have = bytes_in(path(id), *read_resume_record(path(id)));
    EXPECT_EQ(again.have, in);
    split_progress resumed;
    EXPECT_EQ(run_split_transfer(again, resumed), split_end::complete);
    EXPECT_TRUE(whole_stream(job.part, size));
    EXPECT_TRUE(fetched_once(asked(id, size, before), missing_ranges(in, size)));
  }
}

// Connections that break off or are turned away leave their ranges to the others; when none is left,
// the transfer ends broken or refused, and a range answered whole or with another total ends the split
// with nothing of that answer written.
TEST_F(SplitTransfer, EndsAsTheAnswersSay) {
  using standin::scripted;
  const std::int64_t total = 8 * mib + 1;
  const std::vector<scripted> extra_refused = {scripted::normal, scripted::status_503, scripted::status_503,
                                               scripted::status_503};
  const struct {
    const char* name;
    char family;
    std::vector<scripted> script;
    split_end expected;
    int cap = 0;  // connections the service keeps open at once; more are closed unanswered
  } cases[] = {
      {"extra connections closed", 'g', {}, split_end::complete, 2},
      {"extra connections turned away", 'g', extra_refused, split_end::complete},
      {"one connection breaks off", 'g', {scripted::break_half}, split_end::complete},
      {"every connection gets 503", 'g', std::vector<scripted>(40, scripted::status_503), split_end::broken},
      {"every connection gets 404", 'g', std::vector<scripted>(40, scripted::status_404), split_end::refused},
      {"ranges answered whole (200)", 'i', {}, split_end::ranges_ignored},
      {"ranges answered with another total", 't', {}, split_end::ranges_ignored},
      {"ranges answered from another start", 'o', {}, split_end::ranges_ignored},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t size = total + ++n;
    const std::string id = standin::generated_id(c.family, size);
    service_.script(id, c.script);
    if (c.cap > 0) service_.set_connection_cap(id, c.cap);
    split_job job = job_for(id, size, 4);
    split_progress progress;
    EXPECT_EQ(run_split_transfer(job, progress), c.expected);
    if (c.expected == split_end::complete) {
      EXPECT_TRUE(whole_stream(job.part, size));
      continue;
    }
    // Any other end leaves a record that names what came, and only bytes of the stream.
    EXPECT_TRUE(holds_stream(job.part, saved()));
    EXPECT_EQ(bytes_of(saved()), progress.done.load());
    if (c.expected != split_end::ranges_ignored) continue;
    // One connection from zero, as the task goes on, gives the whole stream.
    kv_handle* h = kv_new();
    int32_t percent = 0;
    std::int64_t done = 0, kept = 0;
    ASSERT_EQ(kv_init_common(h, job.address.c_str()), 0);
    EXPECT_EQ(kv_do_range(h, job.part.c_str(), 0, size, &percent, &done, &kept), 0);
    kv_finish(h);
    kv_delete(h);
    EXPECT_TRUE(whole_stream(job.part, size));
  }
}

// A file that cannot be made asks for nothing; one that takes no bytes (a full disk) ends every
// connection at once.
TEST_F(SplitTransfer, AFileThatTakesNoBytesEndsIt) {
  const std::int64_t size = 8 * mib;
  const std::string id = standin::generated_id('g', size);
  const struct {
    std::string part;
    bool asked;
  } cases[] = {{path("no folder") + "/clip.part", false}, {"/dev/full", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    split_job job = job_for(id, size, 4);
    job.part = c.part;
    split_progress progress;
    EXPECT_EQ(run_split_transfer(job, progress), split_end::write_failed);
    EXPECT_EQ(service_.stream_ranges(id).empty(), !c.asked);
  }
}

}  // namespace
}  // namespace gf
