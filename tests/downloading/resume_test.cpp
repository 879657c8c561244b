// Partial files and resuming, through the stand-in service: what an interrupted download leaves, and
// what the next attempt for the same file keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/platform/files.h"
#include "tests/downloading/download_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/pattern.h"
#include "tools/standin/catalogue.h"

namespace gf {
namespace {

using test::DownloadFixture;

class ResumeTest : public DownloadFixture {
 protected:
  // The Range headers of the stream requests of video `id`, in order ("" for a request without one).
  std::vector<std::string> stream_ranges(const std::string& id) const {
    std::vector<std::string> out;
    for (const auto& r : service_.server().requests()) {
      if (r.target.find("get_video_info") != std::string::npos || r.target.find(id) == std::string::npos)
        continue;
      const std::string* range = r.header("Range");
      out.push_back(range != nullptr ? *range : "");
    }
    return out;
  }
  task_outcome run(const std::string& id) {
    const task_id task = add(id);
    session_->wait_all();
    return shell_.events_of(task).back().outcome;
  }
};

constexpr std::int64_t size = 300000;

TEST_F(ResumeTest, AnInterruptedDownloadContinuesFromItsPartialFile) {
  file_name_ = "clip.webm";
  const std::string id = standin::generated_id('G', size);  // breaks off halfway until asked for a range
  const std::string target = path("clip.webm");

  EXPECT_EQ(run(id), task_outcome::failed);
  // Nothing under the chosen name; the partial file and its record stay.
  EXPECT_FALSE(std::filesystem::exists(target));
  const auto kept = static_cast<std::int64_t>(std::filesystem::file_size(target + ".part"));
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, size);
  EXPECT_EQ(read_resume_record(target)->total, size);
  // Start-up's clean-up leaves both alone.
  platform::remove_stale_temporaries(folder);
  EXPECT_TRUE(std::filesystem::exists(target + ".part"));
  EXPECT_TRUE(std::filesystem::exists(target + ".part.resume"));

  EXPECT_EQ(run(id), task_outcome::done);
  EXPECT_TRUE(whole_stream(target, size));
  // Only the rest was asked for, and the row counted the whole file.
  EXPECT_EQ(stream_ranges(id).back(), "bytes=" + std::to_string(kept) + "-");
  std::printf("resumed download: %lld of %lld bytes transferred\n", static_cast<long long>(size - kept),
              static_cast<long long>(size));
  const auto events = shell_.events_of(1);
  for (const auto& e : events) {
    if (!e.ended && e.figures.total > 0) {
      EXPECT_EQ(e.figures.total, size);
    }
  }
  EXPECT_EQ(session_->task_table.record(1)->status, "Done");
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));
  EXPECT_FALSE(std::filesystem::exists(target + ".part.resume"));
}

// Whatever keeps the partial file from being the start of this stream, the download starts over and
// still gives the whole file.
TEST_F(ResumeTest, APartialFileThatDoesNotFitIsStartedOver) {
  const std::string first_stream = "video:webm , vp8.0,+vorbis , 640x360";
  enum class earlier { cut_download, other_total, other_stream, other_video, overlong };
  const struct {
    const char* name;
    char family;  // how the service answers a range
    earlier made_by;
    bool range_sent;  // the second attempt asks for the rest
  } cases[] = {
      {"server ignores the range", 'I', earlier::cut_download, true},
      {"range answered from another start", 'O', earlier::cut_download, true},
      {"range answered with another total", 'T', earlier::cut_download, true},
      {"another total", 'g', earlier::other_total, false},
      {"another stream", 'g', earlier::other_stream, false},
      {"another video's partial file", 'g', earlier::other_video, false},
      {"a partial file longer than the stream", 'g', earlier::overlong, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file_name_ = "clip" + std::to_string(++n) + ".webm";
    const std::string target = path(file_name_);
    const std::int64_t total = size + n;  // each case its own video
    const std::string id = standin::generated_id(c.family, total);
    if (c.made_by == earlier::cut_download) {
      ASSERT_EQ(run(id), task_outcome::failed);
    } else {
      // An earlier attempt's leftovers that do not belong to this stream; kept, they would show.
      const std::int64_t leftover = c.made_by == earlier::overlong ? total + 10 : size / 2;
      write_file(target + ".part", std::string(static_cast<std::size_t>(leftover), 'x'));
      resume_record record{id, first_stream, total};
      if (c.made_by == earlier::other_total) record.total = total + 1000;
      if (c.made_by == earlier::other_stream) record.stream_line = "video:x-flv , 320x240";
      if (c.made_by == earlier::other_video) record.video_id = standin::generated_id('G', total);
      ASSERT_TRUE(write_resume_record(target, record));
    }
    ASSERT_TRUE(std::filesystem::exists(target + ".part"));

    EXPECT_EQ(run(id), task_outcome::done);
    EXPECT_TRUE(whole_stream(target, total));
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    const auto ranges = stream_ranges(id);
    const bool ranged = std::any_of(ranges.begin(), ranges.end(), [](const auto& r) { return !r.empty(); });
    EXPECT_EQ(ranged, c.range_sent);
  }
}

// A stop pressed while none of the task's requests runs (before the size request, between it and the
// transfer, or as a refused range starts over from byte 0) ends the task "stopped": no further request,
// and the partial file and its record stay as they were.
TEST_F(ResumeTest, AStopBetweenRequestsIsNotLost) {
  const struct {
    const char* name;
    worker_step step;
    std::size_t requests;  // stream requests of the stopped attempt
  } cases[] = {
      {"before the size request", worker_step::before_size, 0},
      {"between the size request and the transfer", worker_step::before_transfer, 1},
      {"as a refused range starts over", worker_step::before_restart, 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file_name_ = "stopped" + std::to_string(++n) + ".webm";
    const std::string target = path(file_name_);
    // Answers a range from another start, so the second attempt's transfer starts over.
    const std::string id = standin::generated_id('O', size + n);
    ASSERT_EQ(run(id), task_outcome::failed);
    const std::string earlier = read_file(target + ".part");
    ASSERT_FALSE(earlier.empty());
    const std::size_t requests = stream_ranges(id).size();

    const worker_step step = c.step;
    session_->at_step = [this, step](task_id task, worker_step reached) {
      if (reached == step) {
        EXPECT_TRUE(session_->stop(task));
      }
    };
    EXPECT_EQ(run(id), task_outcome::stopped);
    session_->at_step = nullptr;
    EXPECT_EQ(stream_ranges(id).size(), requests + c.requests);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(read_file(target + ".part"), earlier);
    EXPECT_TRUE(read_resume_record(target).has_value());
  }
}

// A second task on a file that a running task writes (or on that task's partial file) is refused before
// any request, and the first runs on untouched.
TEST_F(ResumeTest, ASecondTaskOnAFileInUseIsRefused) {
  file_name_ = "clip.webm";
  const task_id first = add("stall500000");
  ASSERT_TRUE(wait_until_running(first));
  // Its stream request is in (half the stream has arrived), so the requests counted below are new ones.
  ASSERT_TRUE(shell_.wait_for_event([](const auto& e) { return e.texts.status == "50 %"; }));
  for (const std::string name : {"clip.webm", "clip.webm.part"}) {
    file_name_ = name;
    const std::size_t requests = service_.server().request_count();
    shell_.addresses.push_back(test::watch_address("sz000001000"));
    NewURLClick(*session_);
    const auto messages = shell_.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "\"" +
                                        path("clip.webm" + std::string(name == "clip.webm" ? "" : ".part")) +
                                        "\" is being downloaded by another task.");
    EXPECT_EQ(service_.server().request_count(), requests + 1);  // the video information only
    EXPECT_EQ(session_->task_count.load(), 1);
    EXPECT_EQ(session_->running_count.value(), 1);
  }
  EXPECT_TRUE(session_->stop(first));
  session_->wait_all();
  // Once the first has ended the file is free again.
  file_name_ = "clip.webm";
  EXPECT_EQ(run("sz000001000"), task_outcome::done);
}

TEST(ResumeRecord, ReadsBackWhatItWroteAndNothingElse) {
  const resume_record record{"G0000300000", "video:webm , vp8.0,+vorbis , 640x360", 4294967296 + 7};
  const auto back = parse_resume_record(resume_record_text(record));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->video_id, record.video_id);
  EXPECT_EQ(back->stream_line, record.stream_line);
  EXPECT_EQ(back->total, record.total);

  const char* const refused[] = {
      "",
      "GlimmerFetch resume 1\nid\nline\n",                        // no total
      "GlimmerFetch resume 1\nid\nline\n12\nmore\n",              // trailing line
      "GlimmerFetch resume 2\nid\nline\n12\n",                    // another format
      "GlimmerFetch resume 1\n\nline\n12\n",                      // no video
      "GlimmerFetch resume 1\nid\nline\n-12\n",                   // negative total
      "GlimmerFetch resume 1\nid\nline\n0\n",                     // nothing to resume
      "GlimmerFetch resume 1\nid\nline\n12x\n",                   // not a number
      "GlimmerFetch resume 1\nid\nline\n99999999999999999999\n",  // past 64 bits
      "GlimmerFetch resume 1\nid\nline\n12",                      // cut short
  };
  for (const char* text : refused) EXPECT_FALSE(parse_resume_record(text).has_value()) << text;
}

TEST(ResumeRecord, KeepsTheRangesThatAreIn) {
  const range_list in = {{0, 1}, {4096, 4294967296}, {4294967300, 4294967303}};
  const resume_record record{"g0000300000", "video:webm", 4294967303, in};
  const auto back = parse_resume_record(resume_record_text(record));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->in, in);
  // A record with no range in yet is still one with ranges, not one that trusts the file's length.
  const auto empty = parse_resume_record(resume_record_text({"g0000300000", "video:webm", 10, range_list{}}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->in, range_list{});
  EXPECT_FALSE(parse_resume_record(resume_record_text({"g0000300000", "video:webm", 10}))->in.has_value());

  const std::string head = "GlimmerFetch resume 2\nid\nline\n100\n";
  const char* const refused[] = {
      "2\n0 10\n20 30\n5\n",      // a line too many
      "3\n0 10\n20 30\n",          // a line missing
      "2\n0 10\n20 30",             // cut short
      "2\n20 30\n0 10\n",          // out of order
      "2\n0 10\n5 30\n",           // overlapping
      "1\n90 101\n",                // past the total
      "1\n-1 10\n",                 // before the start
      "1\n10 10\n",                 // empty
      "1\n0 10 20\n",               // not a range
      "1\n0\n",                     // not a range
      "x\n",                         // no count
      "-1\n",                        // negative count
      "99999999999\n0 10\n",        // a count no file holds
      "",                             // no ranges at all
  };
  for (const char* ranges : refused) EXPECT_FALSE(parse_resume_record(head + ranges).has_value()) << ranges;
}

// What a partial file holds, by its length and its record: only what both agree on, else nothing.
class BytesIn : public test::TempFolderTest {};

TEST_F(BytesIn, TrustsOnlyWhatTheFileCanHold) {
  const struct {
    const char* name;
    std::int64_t length;  // of the partial file; -1: none
    std::optional<range_list> in;
    range_list expected;
  } cases[] = {
      {"one connection's prefix", 40, std::nullopt, {{0, 40}}},
      {"no partial file", -1, std::nullopt, {}},
      {"an empty partial file", 0, std::nullopt, {}},
      {"a file as long as the stream but no ranges", 100, std::nullopt, {}},
      {"a file longer than the stream", 101, std::nullopt, {}},
      {"ranges within the file", 100, range_list{{0, 10}, {50, 60}, {90, 100}}, {{0, 10}, {50, 60}, {90, 100}}},
      {"ranges with the file cut after them", 60, range_list{{0, 10}, {50, 60}}, {{0, 10}, {50, 60}}},
      {"touching ranges", 60, range_list{{0, 10}, {10, 60}}, {{0, 60}}},
      {"the whole stream", 100, range_list{{0, 100}}, {{0, 100}}},
      {"nothing in yet", 0, range_list{}, {}},
      {"a range past the file's end", 55, range_list{{0, 10}, {50, 60}}, {}},
      {"ranges but no partial file", -1, range_list{{0, 10}}, {}},
      {"ranges and a file longer than the stream", 120, range_list{{0, 10}}, {}},
      {"overlapping ranges", 100, range_list{{0, 20}, {10, 30}}, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = path("clip" + std::to_string(++n));
    if (c.length >= 0) write_file(target + ".part", std::string(static_cast<std::size_t>(c.length), 'x'));
    EXPECT_EQ(bytes_in(target, {"g0000000100", "video:webm", 100, c.in}), c.expected);
  }
}

}  // namespace
}  // namespace gf
