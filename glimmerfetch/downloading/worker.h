// Running downloads: what a task reaches beyond its own values, the one entry point that starts a
// download, and the worker that carries it to its end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/Thread.h"
#include "glimmerfetch/downloading/task.h"
#include "glimmerfetch/downloading/task_desktop.h"
#include "glimmerfetch/tasks/List_make.h"

namespace gf {

// The files running tasks write, so that two tasks never write one file (or one's ".part" is the
// other's file). Safe from any thread.
class file_claims {
 public:
  // Claims `path` for a task; false (nothing claimed) when a running task writes it or its ".part".
  bool claim(const std::string& path);
  void release(const std::string& path);

 private:
  std::mutex guard_;
  std::set<std::string> paths_;
};

// The moments of a task's worker when none of its requests runs: before the size request, between it
// and the transfer, and before a transfer whose range was refused starts over from byte 0.
enum class worker_step { before_size, before_transfer, before_restart };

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
  row_handle_map& row_handles;  // keyed by task_id
  ListMake& list;
  task_records& table;
  running_counter& running;
  std::atomic<int32_t>& next_index;  // task_count: the next task_id
  std::string start_folder;
  // Lines the list file keeps; it is saved when a task ends unless this is negative (not known).
  std::atomic<int32_t> list_maximum{-1};
  // A task that receives no byte for this long is stopped and ends "Time out".
  std::chrono::milliseconds idle_limit{std::chrono::seconds(60)};
  // The row's figures (bytes, speed, time left) change at most this often.
  std::chrono::milliseconds figures_interval{500};
  // Called on the worker's threads at each worker_step; a test stops the task there. Empty in the program.
  std::function<void(task_id, worker_step)> at_step;
  file_claims files;
  worker_set workers;
};

// The title of a task's row until its worker knows the stream.
inline constexpr const char* placeholder_title = "Grabing, stand by please...";

// The message that refuses a second task on one file.
std::string file_in_use_message(const std::string& path);

// Starts a download of `request` as a new task: refuses it with a message naming the file when a running
// task writes that file or its ".part", else gives it the next task_id and a placeholder row, works out
// what of an earlier attempt it may keep, and starts its worker. The caller holds one of the running
// slots (running_counter); on refusal it is given back here. GUI thread.
std::optional<task_id> start_download(task_environment& env, download_request request);

// The worker of task `id`: learns the stream's size, runs the transfer thread, reports progress and
// closes the task. A stop asked at any moment of it ends the task "stopped". Runs on its own thread;
// `request` is its own copy. The file is claimed for it.
void download_worker(task_environment& env, task_id id, download_request request);

}  // namespace gf
