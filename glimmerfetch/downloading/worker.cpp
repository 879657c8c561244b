#include "glimmerfetch/downloading/worker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <system_error>
#include <utility>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/platform/files.h"
#include "kovel/Kv.h"

namespace gf {
namespace {

using steady = std::chrono::steady_clock;

// What the worker hands its transfer thread, and what comes back.
struct transfer_params {
  std::string address;
  std::string part;  // the partial file the stream goes into
  std::string proxy;
  task_id id = 0;
  int64_t offset = 0;  // bytes of the partial file to keep; the transfer thread's own once it runs
  int64_t total = 0;
  // Written by the transfer, read by the worker: atomic_ref on both sides.
  int32_t percent = 0;
  int64_t done = 0;
  int64_t kept = 0;
  int32_t result = -1;  // read by the worker only after joining

  // Set by the transfer thread as its last step, so the watching worker wakes at the end at once.
  std::mutex end_guard;
  std::condition_variable end_signal;
  bool ended = false;
};

template <class T>
T load(T& slot) {
  return std::atomic_ref<T>(slot).load(std::memory_order_acquire);
}

void reached(task_environment& env, task_id id, worker_step step) {
  if (env.at_step) env.at_step(id, step);
}

void transfer_thread(task_environment& env, transfer_params& p) {
  for (bool restart = false;; restart = true) {
    reached(env, p.id, restart ? worker_step::before_restart : worker_step::before_transfer);
    // A stop that arrives after this look reaches the handle: set() hands it on.
    if (env.row_handles.stop_requested(p.id)) {
      p.result = -2;
      break;
    }
    kv_handle* h = kv_new();
    if (h == nullptr) break;
    if (kv_init_common(h, p.address.c_str()) >= 0 && (p.proxy.empty() || kv_proxy(h, p.proxy.c_str()) >= 0)) {
      env.row_handles.set(p.id, h);
      p.result = kv_do_range(h, p.part.c_str(), p.offset, p.total, &p.percent, &p.done, &p.kept);
      env.row_handles.clear(p.id);
    }
    kv_finish(h);
    kv_delete(h);
    // A range answer that does not fit the partial file: the file is untouched, start over from 0.
    if (p.result != -3 || p.offset == 0) break;
    p.offset = 0;
  }
  const std::lock_guard lock(p.end_guard);
  p.ended = true;
  p.end_signal.notify_all();
}

// The stream's size, or -1 when it cannot be learnt.
int64_t request_size(const std::string& address, const std::string& proxy) {
  kv_handle* h = kv_new();
  if (h == nullptr) return -1;
  int64_t size = -1;
  const bool known = kv_init_common(h, address.c_str()) >= 0 &&
                     (proxy.empty() || kv_proxy(h, proxy.c_str()) >= 0) && kv_get_length64(h, &size) >= 0;
  kv_finish(h);
  kv_delete(h);
  return known ? size : -1;
}

int64_t file_length(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// Whether `bytes` more fit into `folder`'s file system. When it cannot be told, the transfer finds out.
bool room_for(const std::string& folder, int64_t bytes) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  return ec || static_cast<std::uintmax_t>(bytes) <= space.available;
}

// The bytes of an earlier attempt's partial file that a task for `request`, whose stream announces
// `total` bytes, may keep: only when its record names the same video, stream and total.
int64_t resumable_bytes(const download_request& request, int64_t total) {
  const std::string path = request.path();
  const std::optional<resume_record> record = read_resume_record(path);
  if (!record || record->video_id != request.video.video_id || record->stream_line != request.stream_line ||
      (total >= 0 && record->total != total))
    return 0;
  const int64_t length = file_length(path + std::string(part_suffix));
  return length > 0 && length < record->total ? length : 0;
}

// Hands a change of the task to its record and to the desktop.
void show(task_environment& env, task_id id, const detail_thing& record, const task_figures& figures) {
  env.table.update(id, record);
  env.shell.task_changed(id, record, figures);
}

// Setters drop an update when another setter is busy; the values that describe a download for good
// are repeated until they are stored.
template <class Setter>
void store(Setter setter) {
  while (!setter()) std::this_thread::yield();
}

// Bytes per second over the last few seconds of samples.
class speed_average {
 public:
  int64_t add(steady::time_point at, int64_t transferred) {
    samples_.push_back({at, transferred});
    while (samples_.size() > 2 && at - samples_[1].first >= window) samples_.pop_front();
    const auto& [first_at, first_bytes] = samples_.front();
    const auto span = std::chrono::duration<double>(at - first_at).count();
    if (span <= 0 || transferred <= first_bytes) return 0;
    return static_cast<int64_t>(static_cast<double>(transferred - first_bytes) / span);
  }

 private:
  static constexpr auto window = std::chrono::seconds(3);
  std::deque<std::pair<steady::time_point, int64_t>> samples_;
};

// Watches the transfer until it ends or receives nothing for the idle limit; true when it was stopped
// for silence. The percentage changes the row's status text at once; bytes, speed and time left follow
// every figures_interval. The slots have no signal of their own, so they are looked at every
// poll_interval; the end of the transfer wakes the worker at once.
bool watch(task_environment& env, transfer_params& p, const std::string& video_id, detail_thing& record,
           task_figures& figures) {
  constexpr auto poll_interval = std::chrono::milliseconds(50);
  int32_t last_percent = load(p.percent);
  int64_t last_done = load(p.done);
  auto last_progress = steady::now();
  auto last_figures = last_progress;
  speed_average speed;
  speed.add(last_progress, 0);
  for (;;) {
    {
      const auto wake = std::min(steady::now() + poll_interval, last_progress + env.idle_limit);
      std::unique_lock lock(p.end_guard);
      if (p.end_signal.wait_until(lock, wake, [&] { return p.ended; })) return false;
    }
    const auto now = steady::now();
    const int32_t percent = load(p.percent);
    const int64_t done = load(p.done);
    if (done != last_done) {
      last_done = done;
      last_progress = now;
    }
    bool changed = false;
    if (now - last_figures >= env.figures_interval) {
      last_figures = now;
      const int64_t kept = std::max<int64_t>(load(p.kept), 0);
      const int64_t new_speed = speed.add(now, std::max<int64_t>(done - kept, 0));
      changed = figures.done != done || figures.speed != new_speed;
      figures.done = done;
      figures.speed = new_speed;
    }
    if (percent != last_percent && percent >= 0 && percent <= 100) {
      last_percent = percent;
      record.status = std::to_string(percent) + " %";
      env.list.set_percent(video_id, percent);
      changed = true;
    }
    figures.percent = last_percent;
    if (changed) show(env, p.id, record, figures);
    if (now - last_progress >= env.idle_limit) {
      env.row_handles.stop(p.id);
      return true;
    }
  }
}

bool same_file(const std::string& a, const std::string& b) {
  const std::string part(part_suffix);
  return a == b || a == b + part || a + part == b;
}

}  // namespace

bool file_claims::claim(const std::string& path) {
  const std::lock_guard lock(guard_);
  for (const std::string& taken : paths_)
    if (same_file(path, taken)) return false;
  paths_.insert(path);
  return true;
}

void file_claims::release(const std::string& path) {
  const std::lock_guard lock(guard_);
  paths_.erase(path);
}

std::string file_in_use_message(const std::string& path) {
  return "\"" + path + "\" is being downloaded by another task.";
}

std::optional<task_id> start_download(task_environment& env, download_request request) {
  const std::string path = request.path();
  if (!env.files.claim(path)) {
    env.running.lower();
    env.shell.show_message(file_in_use_message(path), application_title, message_icon::error);
    return std::nullopt;
  }
  request.resume_offset = resumable_bytes(request, -1);

  const task_id id = env.next_index.fetch_add(1);
  env.row_handles.open(id);
  detail_thing placeholder;
  placeholder.title = placeholder_title;
  env.table.append(id, placeholder);
  env.shell.task_changed(id, placeholder, {});
  env.workers.start(
      [&env, id, request = std::move(request)]() mutable { download_worker(env, id, std::move(request)); });
  return id;
}

void download_worker(task_environment& env, task_id id, download_request request) {
  const std::string path = request.path();
  const std::string part = path + std::string(part_suffix);
  const std::string& video_id = request.video.video_id;
  const std::string proxy = env.settings.runtime_proxy();
  const std::string address = request.video.formats.at(static_cast<std::size_t>(request.stream)).url;

  detail_thing record;
  record.sn = std::to_string(id + 1);
  record.title = path;
  record.video_id = video_id;
  task_figures figures;
  task_outcome outcome = task_outcome::failed;

  reached(env, id, worker_step::before_size);
  const bool stopped_before = env.row_handles.stop_requested(id);
  const int64_t total = stopped_before ? -1 : request_size(address, proxy);
  // The size request has no handle that a stop could reach while it runs.
  const bool stopped_early = stopped_before || env.row_handles.stop_requested(id);
  // Whatever the partial file holds, the announced total must match the earlier attempt's.
  const int64_t offset = request.resume_offset > 0 && total > 0
                             ? std::min(resumable_bytes(request, total), request.resume_offset)
                             : 0;
  // A length of 0 gives nothing to transfer; one the disk cannot hold would fail on the way.
  if (stopped_early) {
    outcome = task_outcome::stopped;
  } else if (total >= 1 && room_for(request.folder, total - offset)) {
    figures.total = total;
    record.status = "0 %";
    record.bytes = size_text(total);
    env.list.add_entry(video_id);
    store([&] { return env.list.set_title(video_id, request.title); });
    store([&] { return env.list.set_file(video_id, request.file_name, request.folder); });
    store([&] { return env.list.set_bytes(video_id, record.bytes); });
    store([&] { return env.list.set_length_text(video_id, request.length_text); });
    // A record's save cut short by a crash leaves a temporary file beside it; this task owns the name.
    platform::remove_stale_temporaries(request.folder, {request.file_name + std::string(resume_suffix)});
    write_resume_record(path, {video_id, request.stream_line, total});

    transfer_params params;
    params.address = address;
    params.part = part;
    params.proxy = proxy;
    params.id = id;
    params.offset = offset;
    params.total = total;
    auto slots = new_thread_slots(1);
    start_thread(*slots, 0, [&env, &params] { transfer_thread(env, params); });
    show(env, id, record, figures);
    env.list.set_percent(video_id, 0);

    const bool timed_out = watch(env, params, video_id, record, figures);
    wait_threads(std::move(slots));
    figures.done = load(params.done);
    figures.percent = load(params.percent);

    // Done means the whole stream is in the file, and only then does it get its chosen name.
    std::error_code ec;
    if (params.result == 0 && file_length(part) == total && (std::filesystem::rename(part, path, ec), !ec)) {
      outcome = task_outcome::done;
      remove_resume_record(path);
      store([&] { return env.list.set_percent(video_id, 100); });
    } else if (timed_out) {
      outcome = task_outcome::timed_out;
    } else if (params.result == -2) {
      outcome = task_outcome::stopped;
    }
  }

  record.status = outcome_text(outcome);
  figures.speed = 0;
  store([&] { return env.list.set_done(video_id, outcome == task_outcome::done); });
  store([&] { return env.list.set_finish_time(video_id); });
  env.table.update(id, record);
  env.row_handles.close(id);
  env.files.release(path);
  env.shell.task_ended(id, outcome, record);
  env.running.lower();
  if (env.settings.log_enabled()) env.list.write_log(env.start_folder + "/log.htm");
  if (const int32_t limit = env.list_maximum.load(); limit >= 0)
    env.list.save_list(env.start_folder + "/glimmerfetch.lst", limit);
}

}  // namespace gf
