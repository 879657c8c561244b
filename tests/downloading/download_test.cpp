// Tasks from the typed address to their final row, through the stand-in service as the proxy.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/downloading/download_fixture.h"

namespace gf {
namespace {

using namespace std::chrono_literals;
using test::scripted_desktop;
using test::watch_address;
using DownloadTest = test::DownloadFixture;

// One task is followed from the click to its end: the offered formats, the saved bytes, every row
// event, the list entry, the saved list and the log page.
TEST_F(DownloadTest, ATaskRunsFromTheAddressToDone) {
  const int32_t index = add("sz003000000");
  ASSERT_EQ(index, 0);
  session_->wait_all();

  // What the format selection was offered.
  const auto offers = shell_.offers();
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].lines, (std::vector<std::string>{"video:webm , vp8.0,+vorbis , 640x360",
                                                       "video:mp4 , avc1.42001E,+mp4a.40.2 , 640x360",
                                                       "video:x-flv , 320x240"}));
  EXPECT_EQ(offers[0].title, "Generated clip of 3000000 bytes");
  EXPECT_EQ(offers[0].length_line, "Time: 2.5 Minutes");

  // The file holds the stream, byte for byte.
  EXPECT_TRUE(holds_stream_start(1, 3000000));

  // The events, all of task 0: placeholder, "0 %", rising percentages, then ended "Done".
  const auto events = shell_.events();
  // At least three events are needed: the placeholder, some progress and the end.
  ASSERT_GE(events.size(), 3u);
  for (const auto& e : events) EXPECT_EQ(e.id, index);
  EXPECT_EQ(events.front().texts.title, "Grabing, stand by please...");
  EXPECT_EQ(events.front().texts.sn, "");
  EXPECT_FALSE(events.front().ended);
  EXPECT_TRUE(events.back().ended);
  EXPECT_EQ(events.back().outcome, task_outcome::done);
  for (std::size_t i = 0; i + 1 < events.size(); ++i) EXPECT_FALSE(events[i].ended);
  // Figures count the whole stream; bytes done never go back.
  int64_t done = 0;
  // The first event (the placeholder) and the last (the end) are skipped. Every event in between
  // must carry the full total, a done count that never drops, and a status text equal to its
  // percent followed by " %".
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    const task_figures& f = events[i].figures;
    EXPECT_EQ(f.total, 3000000);
    EXPECT_GE(f.done, done);
    EXPECT_EQ(std::to_string(f.percent) + " %", events[i].texts.status);
    done = f.done;
  }
  // Rows count from 1, so the first task sits in row 1.
  EXPECT_EQ(session_->task_table.row_of(index), 1);
  EXPECT_EQ(session_->task_table.record(index)->status, "Done");
  // writes_of drops the placeholder. What is left runs from "0 %" to "Done", and the percentages
  // between them rise strictly, so no percent is written twice.
  const auto writes = writes_of(index);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes.front().status, "0 %");
  EXPECT_EQ(writes.back().status, "Done");
  int last = -1;
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
    const int percent = std::stoi(writes[i].status);
    EXPECT_GT(percent, last);
    last = percent;
  }
  for (const auto& w : writes) {
    EXPECT_EQ(w.title, chosen_path(1));
    EXPECT_EQ(w.bytes, "2.90 MB");
  }
  // Only the whole file stays, under its chosen name.
  EXPECT_FALSE(std::filesystem::exists(chosen_path(1) + ".part"));
  EXPECT_FALSE(std::filesystem::exists(chosen_path(1) + ".part.resume"));

  // The list entry, the saved list and the log page.
  const auto entry = session_->download_list.find("sz003000000");
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(entry->this_run);
  EXPECT_TRUE(entry->done);
  EXPECT_EQ(entry->percent, 100);
  EXPECT_EQ(entry->title, "Generated clip of 3000000 bytes");
  EXPECT_EQ(entry->file_name, "Generated clip of 3000000 bytes.1");
  EXPECT_EQ(entry->folder, folder);
  EXPECT_EQ(entry->bytes, "2.90 MB");
  EXPECT_EQ(entry->length_text, "Time: 2.5 Minutes");
  // Only the length of each 19-character time text is checked, not its content.
  EXPECT_EQ(entry->start_time.size(), 19u);
  EXPECT_EQ(entry->finish_time.size(), 19u);
  // The saved list in the session folder records the id and title separated by slashes. The log
  // page names the chosen file.
  EXPECT_NE(read_file(path("glimmerfetch.lst")).find("sz003000000/Generated clip of 3000000 bytes/"),
            std::string::npos);
  EXPECT_NE(read_file(path("log.htm")).find("Generated clip of 3000000 bytes.1"), std::string::npos);

  EXPECT_EQ(session_->running_count.value(), 0);
  EXPECT_FALSE(session_->is_active(1));
  EXPECT_TRUE(shell_.messages().empty());
}

// Three tasks that keep running fill the slots, so a fourth click must be refused before any
// address dialog opens.
TEST_F(DownloadTest, AFourthTaskIsRefusedWhileThreeRun) {
  for (int i = 0; i < 3; ++i) {
    add("stall500000");
  }
  ASSERT_EQ(session_->running_count.value(), 3);
  // Each task is waited on until it is transferring, so the refusal happens while all three
  // actually transfer.
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(wait_until_running(i));

  const int dialogs = shell_.address_dialogs();
  NewURLClick(*session_);
  const auto messages = shell_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "3 downloads total.");
  // The refusal is a placed message at offset 150, 50.
  EXPECT_EQ(messages[0].dx, 150);
  EXPECT_EQ(messages[0].dy, 50);
  EXPECT_EQ(shell_.address_dialogs(), dialogs);  // refused before any dialog

  // stop returns true for a running task. A stopped task ends with the status "Fail".
  for (task_id id = 0; id < 3; ++id) EXPECT_TRUE(session_->stop(id));
  session_->wait_all();
  EXPECT_EQ(session_->running_count.value(), 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(writes_of(i).back().status, "Fail");
}

TEST_F(DownloadTest, AFailedRetrievalShowsOneMessageAndStartsNothing) {
  const struct {
    const char* name;
    std::string id;
    std::string proxy;  // empty: the stand-in
    const char* message;
  } cases[] = {
      {"service unreachable", "sz000001000", "http://127.0.0.1:1",
       "Network error. check your network first."},
      {"proxy setting without a scheme", "sz000001000", "127.0.0.1:1",
       "Network error. check your network first."},
      {"identifier too long for a request", "sz0000010000000000", "",
       "Network error. check your network first."},
      {"video not open (150)", "fail0000150", "", "Bad information response\nthis video may not be open\n"},
      {"video not open (100)", "fail0000100", "", "Bad information response\nthis video may not be open\n"},
      {"another error code", "fail0000002", "", "Bad information response\n"},
      {"answer without a status", "nostatus000", "", "Bad information response\n"},
      {"streams and formats disagree", "malformed00", "", "Bad information response\n"},
  };
  // Each case gets its own shell, settings and session, so messages, offers and counts never carry
  // over between cases. Only service_ is shared.
  for (const auto& c : cases) {
    scripted_desktop shell;
    shell.addresses.push_back(watch_address(c.id));
    runtime_settings settings;
    settings.set_runtime_proxy(c.proxy.empty() ? service_.origin() : c.proxy);
    task_session session(settings, folder);
    session.attach(shell);
    const std::size_t requests = service_.server().request_count();

    // Every retrieval failure must show exactly one captioned message and start nothing. It leaves
    // no offer, no row event and no task.
    NewURLClick(session);

    const auto messages = shell.messages();
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_EQ(messages[0].text, c.message) << c.name;
    EXPECT_EQ(messages[0].caption, "GlimmerFetch") << c.name;
    EXPECT_TRUE(shell.offers().empty()) << c.name;
    EXPECT_TRUE(shell.events().empty()) << c.name;
    EXPECT_EQ(session.running_count.value(), 0) << c.name;
    EXPECT_EQ(session.task_count.load(), 0) << c.name;
    // A proxy setting without a scheme must fail before any request reaches the service, so the
    // service's request count stays the same.
    if (c.proxy == "127.0.0.1:1") {
      EXPECT_EQ(service_.server().request_count(), requests) << c.name;
    }
  }
}

// Nested escapes cost a decoding pass per two bytes. An answer needing far more passes than any real
// one is refused, even though this one would have decoded into a valid record in the end.
TEST_F(DownloadTest, AnAnswerOfDeeplyNestedEscapesIsABadResponse) {
  // The title is "%25" followed by 100 pairs of "25", which nests the escape far deeper than the
  // decoder allows.
  std::string title = "%25";
  for (int i = 0; i < 100; ++i) title += "25";
  const std::string answer =
      "status=ok&url=http%3A%2F%2F127.0.0.1%3A1%2Fv&type=video%2Fmp4&fmt_list=18%2F640x360%2F9%2F0%2F115"
      "&title=" +
      title + "41";
  // The server sends this one answer to every request. Pointing settings_ at it after SetUp works
  // only because the click reads the proxy from settings_ at that moment.
  loopback::server hostile([&answer](const loopback::request&, loopback::connection& conn) {
    loopback::send_body(conn, 200, answer);
  });
  ASSERT_TRUE(hostile.listening());
  settings_.set_runtime_proxy(hostile.origin());

  shell_.addresses.push_back(watch_address("sz000001000"));
  NewURLClick(*session_);

  const auto messages = shell_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Bad information response\n");
  EXPECT_TRUE(shell_.offers().empty());
  EXPECT_EQ(session_->running_count.value(), 0);
}

TEST_F(DownloadTest, AttemptsThatEndWithoutATaskLeaveNoTrace) {
  const struct {
    const char* name;
    std::string entered;
    bool cancel_format;
    std::vector<std::string> messages;
  } cases[] = {
      {"Add-URL dialog closed", "", false, {}},
      {"text without an identifier", "https://example.invalid/about", false, {no_identifier_message}},
      {"blanks only", " \n", false, {no_identifier_message}},
      {"format selection closed", watch_address("sz000001000") + " \r\n", true, {}},
  };
  // Before each case the number of shown messages is recorded, so only that case's messages are
  // compared.
  for (const auto& c : cases) {
    shell_.addresses.push_back(c.entered);
    auto choose = shell_.choose;
    // A null chooser makes the format selection end as if it were closed. The chooser is restored
    // right after the click.
    if (c.cancel_format) shell_.choose = nullptr;
    const std::size_t shown = shell_.messages().size();
    NewURLClick(*session_);
    shell_.choose = choose;
    std::vector<std::string> texts;
    for (std::size_t i = shown; i < shell_.messages().size(); ++i) {
      texts.push_back(shell_.messages()[i].text);
      // Messages in these cases are placed ones, which carry an empty caption, unlike the
      // captioned retrieval failures.
      EXPECT_EQ(shell_.messages()[i].caption, "") << c.name << ": a placed message";
    }
    EXPECT_EQ(texts, c.messages) << c.name;
    EXPECT_TRUE(shell_.events().empty()) << c.name;
    EXPECT_EQ(session_->running_count.value(), 0) << c.name;
    EXPECT_EQ(session_->task_count.load(), 0) << c.name;
  }
  // The address followed by a line break still reached the format selection.
  EXPECT_EQ(shell_.offers().size(), 1u);
}

// These streams fail only after a task exists. Each task gets exactly one write ("Fail", with no
// byte text), its own row and an unfinished list entry with a finish time.
TEST_F(DownloadTest, StreamsThatCannotBeFetchedEndFailWithoutAFile) {
  const struct {
    const char* name;
    std::string id;
  } cases[] = {
      {"connection closed before an answer", "dead0000000"},
      {"empty stream", "sz000000000"},
      {"negative size", "negsize0000"},
      {"a size no disk here holds (2^62 bytes)", "hugesize000"},
      {"a size beyond 64 bits", "oversize000"},
  };
  // Every case adds exactly one task, so the index follows the task numbers 0, 1, 2 and so on.
  int32_t index = 0;
  for (const auto& c : cases) {
    add(c.id);
    session_->wait_all();
    const auto writes = writes_of(index);
    ASSERT_EQ(writes.size(), 1u) << c.name;
    EXPECT_EQ(writes[0].status, "Fail") << c.name;
    EXPECT_EQ(writes[0].bytes, "") << c.name;
    EXPECT_EQ(session_->task_table.row_of(index), index + 1) << c.name;
    const auto entry = session_->download_list.find(c.id);
    ASSERT_TRUE(entry.has_value()) << c.name;
    EXPECT_FALSE(entry->done) << c.name;
    EXPECT_EQ(entry->finish_time.size(), 19u) << c.name;
    EXPECT_EQ(session_->running_count.value(), 0) << c.name;
    ++index;
  }
  // Neither a file nor a partial file: only the list and the log page.
  for (const auto& name : folder_names())
    EXPECT_TRUE(name == "glimmerfetch.lst" || name == "log.htm") << name;
}

// Waiting for the "50 %" write means the partial file has reached 250000 bytes before the stop.
TEST_F(DownloadTest, AStoppedTaskEndsFailAndKeepsItsPartialFile) {
  const int32_t index = add("stall500000");
  ASSERT_TRUE(wait_until_running(index));
  ASSERT_TRUE(shell_.wait_for_event([](const auto& w) { return w.texts.status == "50 %"; }));
  EXPECT_TRUE(session_->stop(index));
  session_->wait_all();

  EXPECT_EQ(writes_of(index).back().status, "Fail");
  // The outcome tells stopped apart from other ends, even though the row text is "Fail". The
  // partial file keeps what arrived, and the final name is never created.
  EXPECT_EQ(shell_.events().back().outcome, task_outcome::stopped);
  EXPECT_TRUE(holds_stream_start(1, 250000, ".part"));
  EXPECT_FALSE(std::filesystem::exists(chosen_path(1)));
  EXPECT_FALSE(session_->download_list.find("stall500000")->done);
  EXPECT_EQ(session_->running_count.value(), 0);
}

TEST_F(DownloadTest, ASilentStreamTimesOutAndIsStopped) {
  // With a 300 ms idle limit, the stream that stops sending ends with "Time out" instead of
  // waiting forever.
  session_->idle_limit = 300ms;
  const int32_t index = add("stall500000");
  session_->wait_all();

  const auto writes = writes_of(index);
  EXPECT_EQ(writes.back().status, "Time out");
  // No write is made between the last progress and the end, so "50 %" comes just before "Time
  // out".
  EXPECT_EQ(writes[writes.size() - 2].status, "50 %");  // the last progress stays until the end
  EXPECT_EQ(shell_.events().back().outcome, task_outcome::timed_out);
  EXPECT_TRUE(holds_stream_start(1, 250000, ".part"));
  EXPECT_FALSE(std::filesystem::exists(chosen_path(1)));
  EXPECT_FALSE(session_->is_active(index));
  EXPECT_EQ(session_->running_count.value(), 0);
}

TEST_F(DownloadTest, ATransferThatKeepsReceivingIsNeverTimedOut) {
  // Two seconds of 1 KiB pieces move a 1 MB stream by under one percent a second: only the bytes
  // arriving show that it lives.
  session_->idle_limit = 500ms;
  const int32_t index = add("slow1000000");
  session_->wait_all();

  const auto writes = writes_of(index);
  EXPECT_EQ(writes.back().status, "Done");
  // The percent may stay the same for longer than the idle limit. No write may still be a
  // time-out, because arriving bytes alone keep the task alive.
  for (const auto& w : writes) EXPECT_NE(w.status, "Time out");
  EXPECT_TRUE(holds_stream_start(1, 1000000));
}

// The task keeps its identity when rows above it go: its record moves up, its events keep its id.
TEST_F(DownloadTest, ATaskKeepsItsIdentityWhenARowAboveIsDeleted) {
  // The first task finishes in row 1, and the second, still running, takes row 2.
  add("sz000001024");
  session_->wait_all();
  const task_id id = add("stall500000");
  ASSERT_TRUE(wait_until_running(id));
  ASSERT_EQ(session_->task_table.row_of(id), 2);

  // Deleting row 1 moves the running task's record up to row 1. It keeps its id, and task_at_row
  // maps the new row back to it.
  ASSERT_TRUE(session_->task_table.remove_row(1));
  EXPECT_EQ(session_->task_table.row_of(id), 1);
  EXPECT_TRUE(session_->stop(id));
  session_->wait_all();

  const auto events = shell_.events_of(id);
  ASSERT_TRUE(events.back().ended);
  // The "SN" cell holds the task id plus one, not the row number, so it stays "2" after the move.
  EXPECT_EQ(events.back().texts.sn, "2");
  EXPECT_EQ(session_->task_table.record(id)->status, "Fail");
  EXPECT_EQ(session_->task_table.task_at_row(1), id);
}

}  // namespace
}  // namespace gf
