// Running tasks: the thread operations, the download worker with its transfer thread, and what they
// share with the rest of the program.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/task_desktop.h"
#include "glimmerfetch/parsing/Parser.h"
#include "glimmerfetch/tasks/List_make.h"

namespace gf {

// Thread slots: made by new_thread_slots, filled by start_thread, joined and released by wait_threads.
struct thread_slots {
  std::vector<std::thread> threads;
};
std::unique_ptr<thread_slots> new_thread_slots(int count);
void start_thread(thread_slots& slots, int slot, std::function<void()> procedure);
// Waits without a time limit until every started thread of `slots` has ended, then releases them.
void wait_threads(std::unique_ptr<thread_slots> slots);

// The download workers of the run. Nobody waits for a worker while it runs; ended ones are joined
// when the next one starts, and wait_all() lets a caller wait for the rest.
class worker_set {
 public:
  worker_set() = default;
  worker_set(const worker_set&) = delete;
  worker_set& operator=(const worker_set&) = delete;
  ~worker_set() { wait_all(); }

  void start(std::function<void()> procedure);
  void wait_all();

 private:
  struct worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex guard_;
  std::vector<worker> workers_;
};

// Everything a task reaches beyond its own values. The program passes its one instance of each; tests
// pass their own so that each starts from a clean state.
struct task_environment {
  task_environment(task_desktop& shell_, const runtime_settings& settings_, row_handle_map& row_handles_,
                   ListMake& list_, task_records& table_, running_counter& running_,
                   std::atomic<int32_t>& next_index_, std::string start_folder_)
      : shell(shell_),
        settings(settings_),
        row_handles(row_handles_),
        list(list_),
        table(table_),
        running(running_),
        next_index(next_index_),
        start_folder(std::move(start_folder_)) {}

  task_desktop& shell;
  const runtime_settings& settings;
  row_handle_map& row_handles;
  ListMake& list;
  task_records& table;
  running_counter& running;
  std::atomic<int32_t>& next_index;  // task_count
  std::string start_folder;
  // Lines the list file keeps; it is saved when a task ends unless this is negative (not known).
  std::atomic<int32_t> list_maximum{-1};
  // A task that receives no byte for this long is stopped and ends "Time out".
  std::chrono::milliseconds idle_limit{std::chrono::seconds(60)};
  worker_set workers;
};

// The percentage slot's value once the transfer has ended without the whole stream.
inline constexpr int32_t ended_marker = -6780;

// The worker of task `index`: learns the stream's size, runs the transfer thread, shows its progress
// and closes the task. Runs on its own thread; `pack` and `choice` are its own copies.
void download_worker(task_environment& env, data_pack pack, int32_t index, format_choice choice);

}  // namespace gf
