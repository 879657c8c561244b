// The download session through the stand-in service: the queue past the limit, retries after a break,
// a stop in every phase, and resuming in one step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/downloading/worker.h"
#include "glimmerfetch/platform/files.h"
#include "tests/downloading/download_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/pattern.h"
#include "tools/standin/catalogue.h"

namespace gf {
namespace {

using standin::scripted;
using test::DownloadFixture;
using steady = std::chrono::steady_clock;

constexpr std::int64_t size = 300000;

class SessionTest : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    // Waits between tries are recorded, not slept.
    session_->retry_clock = [this](std::chrono::milliseconds asked) {
      const std::lock_guard lock(waits_guard_);
      waits_.push_back(asked);
      return std::chrono::milliseconds(1);
    };
  }

  // Whether task `id` comes to `phase` (or has ended, for `ended`) before the wait runs out.
  bool reaches(task_id id, task_phase phase) {
    return shell_.wait_for_event([&](const auto& e) { return e.id == id && !e.ended && e.phase == phase; });
  }
  bool ended(task_id id, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return shell_.wait_for_event([&](const auto& e) { return e.id == id && e.ended; }, limit);
  }
  task_outcome outcome_of(task_id id) { return shell_.events_of(id).back().outcome; }
  int ends_of(task_id id) {
    int n = 0;
    for (const auto& e : shell_.events_of(id)) n += e.ended ? 1 : 0;
    return n;
  }
  std::vector<std::chrono::milliseconds> waits() {
    const std::lock_guard lock(waits_guard_);
    return waits_;
  }

  std::mutex waits_guard_;
  std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(SessionTest, PastTheLimitWithoutTheQueueTheAttemptIsRefusedWithTheLimitsNumber) {
  settings_.set_max_downloads(2);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(wait_until_running(add("stall500000")));
  const int dialogs = shell_.address_dialogs();

  NewURLClick(*session_);

  ASSERT_EQ(shell_.messages().size(), 1u);
  EXPECT_EQ(shell_.messages()[0].text, "2 downloads total.");
  EXPECT_EQ(shell_.address_dialogs(), dialogs);  // refused before any dialog
  EXPECT_EQ(session_->task_count.load(), 2);
}

TEST_F(SessionTest, QueuedTasksWaitWithoutARequestAndStartInOrderAsSlotsFree) {
  settings_.set_max_downloads(1);
  settings_.set_queue_downloads(true);
  const std::string first = "stall500000", second = standin::generated_id('g', size),
                    third = standin::generated_id('g', size + 1);
  const task_id a = add(first);
  ASSERT_TRUE(wait_until_running(a));
  const task_id b = add(second);
  const task_id c = add(third);

  EXPECT_EQ(session_->phase_of(b), task_phase::queued);
  EXPECT_EQ(session_->phase_of(c), task_phase::queued);
  EXPECT_EQ(session_->task_table.record(b)->status, "Queued");
  EXPECT_EQ(session_->task_table.record(c)->status, "Queued");
  EXPECT_TRUE(service_.stream_ranges(second).empty());
  EXPECT_TRUE(service_.stream_ranges(third).empty());
  EXPECT_TRUE(shell_.messages().empty());

  // The first end (a stop here) frees the slot for the task queued first, then the next.
  ASSERT_TRUE(session_->stop(a));
  ASSERT_TRUE(ended(c));
  EXPECT_EQ(outcome_of(b), task_outcome::done);
  EXPECT_EQ(outcome_of(c), task_outcome::done);
  const auto events = shell_.events();
  const auto first_start = [&](task_id id) {
    return std::find_if(events.begin(), events.end(),
                        [&](const auto& e) { return e.id == id && e.phase == task_phase::sizing; });
  };
  EXPECT_LT(first_start(b), first_start(c));
  EXPECT_EQ(session_->running_count.value(), 0);
}

TEST_F(SessionTest, ARaisedLimitStartsQueuedTasksAtOnce) {
  settings_.set_max_downloads(1);
  settings_.set_queue_downloads(true);
  ASSERT_TRUE(wait_until_running(add("stall500000")));
  const task_id queued = add("stall400000");
  ASSERT_EQ(session_->phase_of(queued), task_phase::queued);

  settings_.set_max_downloads(2);
  session_->start_queued();

  EXPECT_TRUE(wait_until_running(queued));
}

TEST_F(SessionTest, AQueuedTaskStopsWithoutARequestAndDeletesWithoutTrace) {
  settings_.set_max_downloads(1);
  settings_.set_queue_downloads(true);
  ASSERT_TRUE(wait_until_running(add("stall500000")));
  const task_id stopped = add("stall400000");
  const task_id deleted = add("stall300000");

  ASSERT_TRUE(session_->stop(stopped));
  ASSERT_TRUE(ended(stopped));
  EXPECT_EQ(outcome_of(stopped), task_outcome::stopped);
  EXPECT_EQ(session_->task_table.record(stopped)->status, "Fail");
  EXPECT_FALSE(session_->download_list.find("stall400000")->done);

  EXPECT_TRUE(session_->discard_queued(deleted));
  EXPECT_FALSE(session_->download_list.find("stall300000").has_value());
  EXPECT_FALSE(session_->is_active(deleted));

  EXPECT_TRUE(service_.stream_ranges("stall400000").empty());
  EXPECT_TRUE(service_.stream_ranges("stall300000").empty());
}

TEST_F(SessionTest, AQueuedTaskStillQueuedAtCloseIsSavedAsNotDone) {
  settings_.set_max_downloads(1);
  settings_.set_queue_downloads(true);
  ASSERT_TRUE(wait_until_running(add("stall500000")));
  add("stall400000");

  session_->save(100);

  EXPECT_NE(read_file(path("glimmerfetch.lst")).find("stall400000/"), std::string::npos);
  EXPECT_NE(read_file(path("glimmerfetch.lst")).find("/fail/"), std::string::npos);
}

// Each break is mended by one more try that resumes from the partial file; one list entry comes at
// the end.
TEST_F(SessionTest, ABreakIsRetriedFromThePartialFileAndEndsDoneOnce) {
  struct retry_case {
    const char* name;
    scripted answer;
  };
  const retry_case cases[] = {
      {"connection lost", scripted::break_half},
      {"stalled", scripted::stall_half},
      {"server error", scripted::status_503},
  };
  settings_.set_retry_times(2);
  session_->idle_limit = std::chrono::milliseconds(400);
  int n = 0;
  for (const retry_case& c : cases) {
    const std::string id = standin::generated_id('g', size + n++);
    // The size request is answered; its transfer breaks.
    service_.script(id, {scripted::normal, c.answer});
    const task_id task = add(id);
    ASSERT_TRUE(ended(task)) << c.name;

    EXPECT_EQ(outcome_of(task), task_outcome::done) << c.name;
    EXPECT_EQ(ends_of(task), 1) << c.name;
    EXPECT_TRUE(whole_stream(chosen_path(static_cast<std::size_t>(n)), size + n - 1)) << c.name;
    const auto ranges = service_.stream_ranges(id);
    ASSERT_EQ(ranges.size(), 4u) << c.name;  // size, broken transfer, size, the rest
    if (c.answer != scripted::status_503) {
      EXPECT_NE(ranges[3], "") << c.name;  // only the rest was asked for
    }
    EXPECT_TRUE(session_->download_list.find(id)->done) << c.name;
  }
  EXPECT_EQ(session_->download_list.size(), 3u);
}

TEST_F(SessionTest, ABreakEveryTimeIsTriedOncePlusTheRetriesWithGrowingWaits) {
  settings_.set_retry_times(4);
  const std::string id = standin::generated_id('g', size);
  service_.script(id, std::vector<scripted>(20, scripted::status_503));
  const task_id task = add(id);
  ASSERT_TRUE(ended(task));

  EXPECT_EQ(outcome_of(task), task_outcome::failed);
  EXPECT_EQ(ends_of(task), 1);
  EXPECT_EQ(service_.stream_ranges(id).size(), 5u);  // 1 + 4 size requests, each refused
  const auto asked = waits();
  ASSERT_EQ(asked.size(), 4u);
  for (std::size_t n = 0; n < asked.size(); ++n) {
    const auto base = retry_base_wait(static_cast<int32_t>(n + 1));
    EXPECT_EQ(base, std::chrono::milliseconds(2000 << n));
    EXPECT_GE(asked[n], base * 8 / 10) << n;
    EXPECT_LE(asked[n], base * 12 / 10) << n;
  }
  EXPECT_EQ(retry_base_wait(9), std::chrono::seconds(60));
}

TEST_F(SessionTest, RefusalsFullDisksAndTheUsersStopAreNeverRetried) {
  settings_.set_retry_times(3);
  file_name_ = "clip.webm";

  const std::string missing = standin::generated_id('g', size);
  service_.script(missing, {scripted::status_404});
  const task_id refused = add(missing);
  ASSERT_TRUE(ended(refused));
  EXPECT_EQ(outcome_of(refused), task_outcome::failed);
  EXPECT_EQ(service_.stream_ranges(missing).size(), 1u);

  // A partial file that cannot be written, as on a full disk.
  const std::string unwritable = standin::generated_id('g', size + 1);
  file_name_ = "blocked.webm";
  std::filesystem::create_directory(path("blocked.webm.part"));
  const task_id blocked = add(unwritable);
  ASSERT_TRUE(ended(blocked));
  EXPECT_EQ(outcome_of(blocked), task_outcome::failed);
  EXPECT_EQ(service_.stream_ranges(unwritable).size(), 1u);  // the size; the file fails before traffic

  file_name_ = "stopped.webm";
  const task_id stopped = add("stall500000");
  ASSERT_TRUE(wait_until_running(stopped));
  // Stopped once the stream is asked for (the task is transferring a little before its request arrives),
  // so that a retry would show as a third request.
  for (int i = 0; i < 500 && service_.stream_ranges("stall500000").size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(service_.stream_ranges("stall500000").size(), 2u);
  ASSERT_TRUE(session_->stop(stopped));
  ASSERT_TRUE(ended(stopped));
  EXPECT_EQ(outcome_of(stopped), task_outcome::stopped);
  EXPECT_EQ(service_.stream_ranges("stall500000").size(), 2u);
  EXPECT_TRUE(waits().empty());
}

// A stop ends the task within a second whatever it is doing.
TEST_F(SessionTest, AStopInEveryPhaseEndsTheTaskWithinASecond) {
  struct phase_case {
    const char* name;
    task_phase phase;
    std::vector<scripted> answers;
  };
  settings_.set_max_downloads(1);
  settings_.set_queue_downloads(true);
  settings_.set_retry_times(1);
  session_->retry_clock = nullptr;  // a real wait of about two seconds to stop in
  const phase_case cases[] = {
      {"size request held open", task_phase::sizing, {scripted::hold_head}},
      {"transfer", task_phase::transferring, {scripted::normal, scripted::stall_half}},
      {"waiting to retry", task_phase::waiting_retry, {scripted::status_503}},
  };
  int n = 0;
  for (const phase_case& c : cases) {
    const std::string id = standin::generated_id('g', size + n++);
    service_.script(id, c.answers);
    const task_id task = add(id);
    ASSERT_TRUE(reaches(task, c.phase)) << c.name;
    // A task queued behind it is stopped in line.
    const task_id queued = add(standin::generated_id('g', size + 100 + n));
    ASSERT_EQ(session_->phase_of(queued), task_phase::queued) << c.name;

    for (const task_id stopping : {queued, task}) {
      const auto asked = steady::now();
      ASSERT_TRUE(session_->stop(stopping)) << c.name;
      ASSERT_TRUE(ended(stopping, std::chrono::seconds(5))) << c.name;
      EXPECT_LT(steady::now() - asked, std::chrono::milliseconds(1500)) << c.name;
      EXPECT_EQ(outcome_of(stopping), task_outcome::stopped) << c.name;
    }
    session_->wait_all();
  }
}

TEST_F(SessionTest, ResumeTakesTheSameStreamWithoutDialogsAndFetchesOnlyTheRest) {
  file_name_ = "clip.webm";
  const std::string id = standin::generated_id('G', size);  // breaks off halfway until asked for a range
  const task_id first = add(id);
  ASSERT_TRUE(ended(first));
  ASSERT_EQ(outcome_of(first), task_outcome::failed);
  ASSERT_TRUE(session_->resumable_of(first).has_value());
  const std::size_t offers = shell_.offers().size();

  resume_task(*session_, first);
  const task_id again = session_->task_count.load() - 1;
  ASSERT_NE(again, first);
  ASSERT_TRUE(ended(again));

  EXPECT_EQ(shell_.offers().size(), offers);  // no dialog
  EXPECT_EQ(outcome_of(again), task_outcome::done);
  EXPECT_TRUE(whole_stream(path("clip.webm"), size));
  EXPECT_NE(service_.stream_ranges(id).back(), "");
  EXPECT_FALSE(session_->resumable_of(again).has_value());
}

TEST_F(SessionTest, ResumeOfAStreamNoLongerOfferedOpensTheFormatSelection) {
  file_name_ = "clip.webm";
  const std::string id = standin::generated_id('G', size);
  const task_id first = add(id);
  ASSERT_TRUE(ended(first));
  // The record names a stream that the service no longer offers.
  resume_record record = *read_resume_record(path("clip.webm"));
  record.stream_line = "video:webm , gone , 1x1";
  ASSERT_TRUE(write_resume_record(path("clip.webm"), record));
  const std::size_t offers = shell_.offers().size();

  resume_task(*session_, first);

  EXPECT_EQ(shell_.offers().size(), offers + 1);
}

TEST_F(SessionTest, ARowLoadedFromTheListFindsItsPartialFileThroughTheResumeRecords) {
  file_name_ = "clip.webm";
  const std::string id = standin::generated_id('G', size);
  ASSERT_TRUE(ended(add(id)));
  session_->save(100);

  // The next start knows the video only from the list file.
  auto next = std::make_unique<task_session>(settings_, folder);
  next->attach(shell_);
  settings_.set_save_folder({macro_none, folder});
  next->load(100);
  ASSERT_EQ(next->task_table.row_count(), 1);
  const auto found = next->resumable_of(next->task_table.task_at_row(1));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->file_name, "clip.webm");
  EXPECT_EQ(found->folder, folder);
}

// The list read ahead on its own thread while the windows are made, then taken over by load().
using ListReadAhead = test::TempFolderTest;

// What a session shows of its list: each row's texts and each entry, in order.
std::vector<std::string> shown(const task_session& s) {
  std::vector<std::string> lines;
  for (int32_t row = 1; row <= s.task_table.row_count(); ++row) {
    const detail_thing r = *s.task_table.record_at_row(row);
    lines.push_back(r.sn + "|" + r.title + "|" + r.status + "|" + r.bytes + "|" + r.video_id);
  }
  s.download_list.for_each_entry([&](const ListMake::_& e) {
    lines.push_back(e.video_id + "|" + e.title + "|" + (e.done ? "done" : "fail") + "|" + e.bytes);
  });
  lines.push_back("next task " + std::to_string(s.task_count.load()));
  return lines;
}

TEST_F(ListReadAhead, GivesWhatALoadWithoutItGives) {
  write_file(path("glimmerfetch.lst"),
             "aaaaaaaaaaa/First/done/1.00 MB\n\nbbbbbbbbbbb/A/title/with/slashes/fail/2 Bytes\n"
             "aaaaaaaaaaa/First again/fail/3.00 MB\nccccccccccc/No line feed/done/4.00 MB");
  runtime_settings settings;
  task_session plain(settings, folder);
  plain.load(100);
  task_session ahead(settings, folder);
  ahead.read_list_ahead();
  ahead.load(100);

  EXPECT_EQ(shown(ahead), shown(plain));
  EXPECT_EQ(shown(ahead).size(), 7u);  // three rows, three entries, the next task number
  EXPECT_TRUE(ahead.download_list.find("bbbbbbbbbbb").has_value());
  // The next task follows the loaded ones, and the list saves as it was read.
  ahead.task_table.append(ahead.task_count++, {"4", "New", "", "", "ddddddddddd"});
  EXPECT_EQ(ahead.task_table.row_count(), 4);
  ahead.save(100);
  plain.save(100);
  EXPECT_EQ(read_file(path("glimmerfetch.lst")),
            "bbbbbbbbbbb/A/title/with/slashes/fail/2 Bytes\naaaaaaaaaaa/First again/fail/3.00 MB\n"
            "ccccccccccc/No line feed/done/4.00 MB\n");
}

// Read ahead before the folder was this program's, the list may since have been saved by the program
// that held the folder: what loads is the list file as it is by then, also where it was empty.
TEST_F(ListReadAhead, AListSavedAfterReadingAheadIsReadAgain) {
  for (const std::string old_list : {"aaaaaaaaaaa/Old/done/1.00 MB\n", ""}) {
    SCOPED_TRACE(old_list);
    write_file(path("glimmerfetch.lst"), old_list);
    runtime_settings settings;
    task_session s(settings, folder);
    s.read_list_ahead();
    // Time for the reader to be done with the old file; the new one must load either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(platform::write_file_atomically(path("glimmerfetch.lst"), "bbbbbbbbbbb/New/fail/2.00 MB\n"));
    s.load(100);
    ASSERT_EQ(s.task_table.row_count(), 1);
    EXPECT_EQ(s.task_table.record_at_row(1)->title, "New");
    EXPECT_FALSE(s.download_list.find("aaaaaaaaaaa").has_value());
  }
}

// Reading ahead only reads: a missing list file is made by load(), and one that cannot be read is still
// never overwritten.
TEST_F(ListReadAhead, LeavesAMissingOrUnreadableFileToLoad) {
  runtime_settings settings;
  const std::string file = path("glimmerfetch.lst");
  {
    task_session s(settings, folder);
    s.read_list_ahead();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(file));
    s.load(100);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(s.task_table.row_count(), 0);
  }
  std::filesystem::remove(file);
  std::filesystem::create_symlink("elsewhere/list", file);
  {
    task_session s(settings, folder);
    s.read_list_ahead();
    s.load(100);
    s.download_list.add_entry("new");
    s.save(100);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
  }
  {
    // A session that ends before it loads (the settings ended the start) waits for its reader.
    task_session s(settings, folder);
    s.read_list_ahead();
  }
}

// Bytes asked for by stream requests from the n-th on, by their "bytes=a-b" ranges (0 for none).
std::int64_t bytes_asked(const std::vector<std::string>& ranges, std::size_t from) {
  std::int64_t sum = 0;
  for (std::size_t i = from; i < ranges.size(); ++i) {
    long long a = 0, b = 0;
    if (std::sscanf(ranges[i].c_str(), "bytes=%lld-%lld", &a, &b) == 2) sum += b - a + 1;
  }
  return sum;
}

TEST_F(SessionTest, SeveralConnectionsGiveTheWholeStreamAndFallBackWhereRangesAreIgnored) {
  constexpr std::int64_t big = 6 << 20;  // room for 4 connections of at least a MiB each
  settings_.set_connections(4);
  const struct {
    const char* name;
    char family;
  } cases[] = {{"ranges honoured", 'g'}, {"ranges ignored", 'i'}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = standin::generated_id(c.family, big + n++);
    const task_id task = add(id);
    ASSERT_TRUE(ended(task)) << c.name;
    EXPECT_EQ(outcome_of(task), task_outcome::done) << c.name;
    EXPECT_TRUE(whole_stream(chosen_path(static_cast<std::size_t>(n)), big + n - 1)) << c.name;
    EXPECT_GE(service_.stream_ranges(id).size(), 3u) << c.name;  // the size, then several ranges
  }
}

TEST_F(SessionTest, AStoppedSplitDownloadResumesOverOneConnectionWithOnlyWhatIsMissing) {
  constexpr std::int64_t big = 8 << 20;
  service_.set_connection_rate(512 << 10);  // about four seconds for the whole stream
  settings_.set_connections(4);
  file_name_ = "split.webm";
  const std::string id = standin::generated_id('g', big);
  const task_id first = add(id);
  ASSERT_TRUE(wait_until_running(first));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(session_->stop(first));
  ASSERT_TRUE(ended(first));
  ASSERT_EQ(outcome_of(first), task_outcome::stopped);
  session_->wait_all();
  const std::size_t asked_before = service_.stream_ranges(id).size();

  service_.set_connection_rate(0);
  settings_.set_connections(1);
  resume_task(*session_, first);
  const task_id again = session_->task_count.load() - 1;
  ASSERT_TRUE(ended(again));

  EXPECT_EQ(outcome_of(again), task_outcome::done);
  EXPECT_TRUE(whole_stream(path("split.webm"), big));
  const std::int64_t fetched = bytes_asked(service_.stream_ranges(id), asked_before);
  EXPECT_GT(fetched, 0);
  EXPECT_LT(fetched, big);
}

}  // namespace
}  // namespace gf
