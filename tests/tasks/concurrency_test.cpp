// Runs the task state from several threads at once; meant for the ThreadSanitizer build, where any
// unguarded access fails the test. Nothing here waits on a clock.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "glimmerfetch/downloading/task_session.h"
#include "glimmerfetch/tasks/List_make.h"
#include "kovel/Kv.h"
#include "tests/support/temp_folder.h"

namespace {

using gf::ListMake;

std::string fixed_time() {
  return "01/05/2027 07:03:09";
}

// A setter that meets another setter at work drops its update at once, without waiting, and the next
// update is stored. The first setter is held inside its change by keeping the list's lock elsewhere.
TEST(BusySetters, DropAnUpdateThatMeetsAnotherSetter) {
  struct setter_case {
    const char* name;
    std::function<bool(ListMake&)> call;
    std::function<bool(const ListMake::_&)> changed;
  };
  const setter_case cases[] = {
      {"set_title", [](ListMake& l) { return l.set_title("v", "x"); },
       [](const ListMake::_& e) { return e.title == "x"; }},
      {"set_file", [](ListMake& l) { return l.set_file("v", "x", "y"); },
       [](const ListMake::_& e) { return e.file_name == "x" || e.folder == "y"; }},
      {"set_bytes", [](ListMake& l) { return l.set_bytes("v", "x"); },
       [](const ListMake::_& e) { return e.bytes == "x"; }},
      {"set_length_text", [](ListMake& l) { return l.set_length_text("v", "x"); },
       [](const ListMake::_& e) { return e.length_text == "x"; }},
      {"set_percent", [](ListMake& l) { return l.set_percent("v", 7); },
       [](const ListMake::_& e) { return e.percent == 7; }},
      {"set_done", [](ListMake& l) { return l.set_done("v", true); },
       [](const ListMake::_& e) { return e.done; }},
      {"set_finish_time", [](ListMake& l) { return l.set_finish_time("v"); },
       [](const ListMake::_& e) { return !e.finish_time.empty(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListMake list(&fixed_time);
    list.add_entry("v");
    std::thread other;
    list.for_each_entry([&](const ListMake::_&) {
      other = std::thread([&] { list.set_percent("other", 50); });
      while (!list.is_busy()) std::this_thread::yield();
      EXPECT_FALSE(c.call(list));  // returns at once although the list's lock is held
    });
    other.join();
    EXPECT_FALSE(c.changed(list.find("v").value()));
    EXPECT_EQ(list.find("other")->percent, 50);
    EXPECT_FALSE(list.is_busy());

    EXPECT_TRUE(c.call(list));
    EXPECT_TRUE(c.changed(list.find("v").value()));
  }
}

// Three workers run their tasks while the window thread deletes, renders and saves, as the program does.
using TaskStateFiles = gf::test::TempFolderTest;

TEST_F(TaskStateFiles, WorkersAndTheWindowShareTheStateSafely) {
  const std::string log_file = path("log.htm");
  const std::string list_file = path("glimmerfetch.lst");
  ListMake list(&fixed_time);
  gf::task_records table;
  gf::running_counter running;
  std::atomic<int32_t> next_index{0};
  std::atomic<int> workers_left{3};
  constexpr int tasks_per_worker = 40;

  std::vector<std::thread> threads;
  for (int w = 0; w < 3; ++w) {
    ASSERT_TRUE(running.try_raise(gf::running_limit));
    threads.emplace_back([&, w] {
      for (int t = 0; t < tasks_per_worker; ++t) {
        const int32_t index = next_index.fetch_add(1);
        const std::string id = "video" + std::to_string(w) + "-" + std::to_string(t % 5);
        table.append(index);
        gf::detail_thing record{std::to_string(index + 1), "/v/" + id, "0 %", "1 Bytes", id};
        table.update(index, record);
        list.add_entry(id);
        list.set_title(id, "title " + id);
        list.set_file(id, id + ".mp4", "/v");
        list.set_bytes(id, "1 Bytes");
        list.set_length_text(id, "0:01");
        for (int32_t p = 0; p <= 100; p += 10) {
          list.set_percent(id, p);
          record.status = std::to_string(p) + " %";
          table.update(index, record);
        }
        list.set_done(id, t % 2 == 0);
        list.set_finish_time(id);
        if (t % 8 == 0) {
          EXPECT_EQ(list.write_log(log_file), 1);
          EXPECT_EQ(list.save_list(list_file, 100), 1);
        }
      }
      running.lower();
      workers_left.fetch_sub(1);
    });
  }
  threads.emplace_back([&] {
    int32_t last_saved = -1;
    while (workers_left.load() > 0) {
      const int32_t newest = next_index.load();
      if (table.row_count() > 2) table.remove_row(1);
      list.remove_entry("video1-" + std::to_string(newest % 5));
      (void)list.render_log();
      if (newest % 16 == 0 && newest != last_saved) {
        last_saved = newest;
        EXPECT_EQ(list.save_list(list_file, 100), 1);
      }
      (void)list.find("video0-0");
      std::size_t walked = 0;
      list.for_each_entry([&](const ListMake::_&) { ++walked; });
      std::this_thread::yield();
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_EQ(running.value(), 0);
  EXPECT_FALSE(running.lower());
  EXPECT_FALSE(list.is_busy());
  EXPECT_EQ(next_index.load(), 3 * tasks_per_worker);
  // Whatever was dropped on the way, a setter with nobody else at work is stored.
  list.set_percent("video0-0", 99);
  EXPECT_EQ(list.find("video0-0")->percent, 99);
  // Saves that met left whole files and no temporary ones.
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"glimmerfetch.lst", "log.htm"}));
  ASSERT_EQ(list.write_log(log_file), 1);
  EXPECT_EQ(read_file(log_file), list.render_log());
  // Rows still list distinct tasks, each found at its own row.
  for (int32_t row = 1; row <= table.row_count(); ++row) EXPECT_EQ(table.row_of(table.task_at_row(row)), row);
}

// A stop may race with the end of the transfer: the handle it writes into must still be alive.
TEST(TaskStateUnderThreads, StopNeverTouchesAWithdrawnHandle) {
  gf::runtime_settings settings;
  gf::task_session session(settings, "");
  std::atomic<bool> finished{false};
  std::thread transfer([&] {
    for (int i = 0; i < 2000; ++i) {
      auto handle = std::make_unique<kv_handle>();
      if (session.publish(1, handle.get())) session.withdraw(1, handle.get());
      handle.reset();  // released only after being withdrawn, as the transfer does
    }
    finished.store(true);
  });
  while (!finished.load()) session.stop(1);
  transfer.join();
  // Once stopped, the task publishes no further request.
  ASSERT_TRUE(session.stop(1));
  kv_handle late{};
  EXPECT_FALSE(session.publish(1, &late));
}

}  // namespace
