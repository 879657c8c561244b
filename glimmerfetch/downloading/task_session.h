// The download session: the one owner of the download list, the task records, the running and queued
// tasks, and the one place that starts, queues, stops, retries and resumes them. The window holds a
// reference to it; workers report through the task_desktop it is attached to.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/Thread.h"
#include "glimmerfetch/downloading/task.h"
#include "glimmerfetch/downloading/task_desktop.h"
#include "glimmerfetch/platform/files.h"
#include "glimmerfetch/tasks/List_make.h"

struct kv_handle;

namespace gf {

// The moments of a task's worker when none of its requests runs: before the size request, between it
// and the transfer, and before a transfer whose range was refused starts over from byte 0.
enum class worker_step { before_size, before_transfer, before_restart };

// The message that refuses a second task on one file.
std::string file_in_use_message(const std::string& path);
// "3 downloads total.": the refusal past the limit when further downloads are not queued.
std::string limit_message(int32_t limit);
// The title of a task's row until its worker knows the stream.
inline constexpr const char* placeholder_title = "Grabing, stand by please...";

class task_session {
 public:
  task_session(const runtime_settings& settings, std::string start_folder);
  // Stops every task and waits for their workers.
  ~task_session();
  task_session(const task_session&) = delete;
  task_session& operator=(const task_session&) = delete;

  // The desktop that shows dialogs and receives task events; set before any task starts.
  void attach(task_desktop& shell) { shell_ = &shell; }
  task_desktop& shell() const { return *shell_; }
  const runtime_settings& settings() const { return settings_; }
  const std::string& start_folder() const { return start_folder_; }

  // Whether an add-task attempt may go on to its dialogs: past the limit with the queue off it may not.
  bool admits_new_task() const;
  // The limit and whether further downloads are queued, as the settings say now.
  int32_t download_limit() const;

  // Starts a download of `request` as a new task, or queues it when every slot is taken (the add-task
  // flows hold a slot already unless the queue is on). Refuses it with a message naming the file when another
  // task writes that file or its ".part". `slot_held`: the caller already holds one of the running slots
  // (given back on refusal). GUI thread.
  std::optional<task_id> start_download(download_request request, bool slot_held);

  // Asks task `id` to stop, in whatever phase it is: a queued task ends at once without a request, a
  // running one within a second. False when the task does not run.
  bool stop(task_id id);
  // The phase of task `id`; ended for a task that this run did not start or that has ended.
  task_phase phase_of(task_id id) const;
  // Whether task `id` has not ended yet (queued ones included).
  bool is_active(task_id id) const { return phase_of(id) != task_phase::ended; }
  // Drops a queued task without trace of a download: its row goes, and its list entry. False when it is
  // not queued.
  bool discard_queued(task_id id);
  // Starts queued tasks while there are free slots; after the limit was raised, and when a task ends.
  void start_queued();

  // The chosen file of an earlier attempt of task `id` that can be resumed: its folder, name and stream
  // line, when its ".part" and resume record are there and no task runs on it.
  struct resumable {
    std::string folder;
    std::string file_name;
    std::string stream_line;
  };
  std::optional<resumable> resumable_of(task_id id) const;

  // Reads the list file and makes its rows on a thread of their own, so that the window is built
  // meanwhile; load() waits for them and takes them over. Only reads, and may be called before the folder
  // is the program's: a list file that is missing, empty or cannot be read is left to load(), and so is one
  // that another program's save has replaced since.
  void read_list_ahead();
  // Loads the list file and makes a row per entry; the list file is saved at each task end from now on.
  void load(int32_t list_maximum);
  // Saves the list file (the last `list_maximum` entries); queued tasks are saved as not done.
  void save(int32_t list_maximum);

  // Waits for every worker; tests, and the end of the run.
  void wait_all() { workers_.wait_all(); }
  // Stops every task and waits for their workers, so that no event reaches the desktop afterwards.
  void stop_all();

  // The program-wide state of the download session.
  ListMake download_list;
  task_records task_table;
  running_counter running_count;
  std::atomic<int32_t> task_count{0};  // the next task_id

  // Lines the list file keeps; it is saved when a task ends unless this is negative (not known).
  std::atomic<int32_t> list_maximum{-1};
  // A try that receives no byte for this long is stopped; it ends "Time out" unless it is retried.
  std::chrono::milliseconds idle_limit{std::chrono::seconds(60)};
  // The row's figures (bytes, speed, time left) change at most this often.
  std::chrono::milliseconds figures_interval{500};
  // Waits between tries go through this, so tests can see what was asked and not sleep for real:
  // returns how long to really wait for `asked`.
  std::function<std::chrono::milliseconds(std::chrono::milliseconds asked)> retry_clock;
  // Called on the worker's threads at each worker_step; a test stops the task there. Empty in the program.
  std::function<void(task_id, worker_step)> at_step;

  // The worker's view of its task. Each call is safe from any thread.
  // Publishes `h` as a running request of task `id`; false (not published) when a stop was asked.
  bool publish(task_id id, kv_handle* h);
  // Withdraws `h`; once this has returned no stop can still reach it.
  void withdraw(task_id id, kv_handle* h);
  bool stop_asked(task_id id) const;
  // Ends the running requests of task `id` without a stop of the task: the watchdog's halt.
  void halt_requests(task_id id);
  void set_phase(task_id id, task_phase phase);
  // Waits `wait` or until a stop is asked; true when the wait ran out without a stop.
  bool wait_unless_stopped(task_id id, std::chrono::milliseconds wait);
  // The end of task `id`'s worker: its file is free, its slot too, and queued tasks may start.
  void worker_ended(task_id id, const std::string& path);
  // The list entry of `request`, made once (title, file, length text) by whoever comes first: the queue
  // or the worker.
  void make_entry(download_request& request);
  // The entry's end: done or not, and when.
  void end_entry(const std::string& video_id, bool done);
  // Saves the list file when its length is known (list_maximum), as each task end does.
  void save_known();

 private:
  struct control {
    task_phase phase = task_phase::sizing;
    bool stop = false;
    std::vector<kv_handle*> handles;
    std::optional<download_request> waiting;  // the request of a queued task
  };

  // Gives the request an id and its first row; the worker or the queue takes it from there.
  task_id open_task(download_request& request, task_phase phase);
  void run_worker(task_id id, download_request request);
  // Takes queued task `id` out of the queue, the file claims and the controls: its request, or none
  // when it is not queued. Expects guard_ held.
  std::optional<download_request> dequeue_locked(task_id id);
  std::string list_path() const { return start_folder_ + "/glimmerfetch.lst"; }

  const runtime_settings& settings_;
  std::string start_folder_;
  task_desktop* shell_ = nullptr;

  mutable std::mutex guard_;
  std::condition_variable wake_;  // a stop asked
  std::unordered_map<task_id, control> controls_;
  std::deque<task_id> queue_;
  std::set<std::string> claimed_;  // files that tasks write, with or without their ".part"
  bool closing_ = false;           // stop_all() has begun

  struct list_read;
  std::future<std::unique_ptr<list_read>> read_ahead_;
  bool list_empty_ = false;  // read_list_ahead() found no list file it could open, or an empty one
  std::optional<platform::file_identity> read_identity_;  // the list file read_list_ahead() read

  worker_set workers_;  // last: its destructor waits for the workers, which use the members above
};

}  // namespace gf
