#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "glimmerfetch/downloading/Thread.h"
#include "glimmerfetch/downloading/texts.h"
#include "kovel/Kv.h"

namespace gf {
namespace {

using steady = std::chrono::steady_clock;

// What the worker hands its transfer thread, and what comes back.
struct transfer_params {
  std::string address;
  std::string path;
  int32_t size = 0;
  int32_t task_index = 0;
  std::string proxy;
  const char* body_slot = nullptr;
  int32_t percent = 0;  // written by the transfer, read by the worker: atomic_ref on both sides
  std::atomic<bool> stop_requested{false};
  int32_t result = -1;  // read by the worker only after joining

  // Set by the transfer thread as its last step, so the watching worker wakes at the end at once.
  std::mutex end_guard;
  std::condition_variable end_signal;
  bool ended = false;
};

int32_t load_percent(transfer_params& p) {
  return std::atomic_ref<int32_t>(p.percent).load(std::memory_order_acquire);
}

void transfer_thread(task_environment& env, transfer_params& p) {
  const int32_t number = p.task_index + 1;
  kv_handle* h = kv_new();
  if (h != nullptr && kv_init_common(h, p.address.c_str()) >= 0 &&
      (p.proxy.empty() || kv_proxy(h, p.proxy.c_str()) >= 0)) {
    env.row_handles.set(number, h);
    // A stop asked for before the handle was published could not reach it.
    if (p.stop_requested.load()) std::atomic_ref<int32_t>(h->stop).store(1);
    p.result = kv_do2(h, p.path.c_str(), 0, p.size, &p.percent, &p.body_slot);
    env.row_handles.clear(number);
  }
  if (p.result != 0 || load_percent(p) != 100)
    std::atomic_ref<int32_t>(p.percent).store(ended_marker, std::memory_order_release);
  if (h != nullptr) {
    kv_finish(h);
    kv_delete(h);
  }
  const std::lock_guard lock(p.end_guard);
  p.ended = true;
  p.end_signal.notify_all();
}

// The stream's size, or -1 when it cannot be learnt.
int32_t request_size(const std::string& address, const std::string& proxy) {
  kv_handle* h = kv_new();
  if (h == nullptr) return -1;
  int32_t size = -1;
  const bool known = kv_init_common(h, address.c_str()) >= 0 &&
                     (proxy.empty() || kv_proxy(h, proxy.c_str()) >= 0) && kv_get_length(h, &size) >= 0;
  kv_finish(h);
  kv_delete(h);
  return known ? size : -1;
}

std::uintmax_t file_size_or_zero(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Shows a change of the record in the task's current grid row.
void show(task_environment& env, int32_t index, const detail_thing& record) {
  const int32_t row = env.table.update(index, record);
  if (row > 0) env.shell.set_row(row, record);
}

// Setters drop an update when another setter is busy; the values that describe a download for good
// are repeated until they are stored.
template <class Setter>
void store(Setter setter) {
  while (!setter()) std::this_thread::yield();
}

// Watches the transfer until it ends or stays silent for the idle limit; true when it was stopped for
// silence. Progress is the percentage, or failing that the file growing: a large file on a slow link
// can take long for one percent. The percentage has no signal of its own, so it is looked at every
// poll_interval, which bounds how late a row shows a change; the end of the transfer wakes the worker
// at once.
bool watch(task_environment& env, transfer_params& p, int32_t index, const std::string& video_id,
           detail_thing& record) {
  constexpr auto poll_interval = std::chrono::milliseconds(50);
  constexpr auto file_check_interval = std::chrono::milliseconds(100);
  int32_t last_percent = load_percent(p);
  std::uintmax_t last_file_size = 0;
  auto last_progress = steady::now();
  auto last_file_check = last_progress;
  for (;;) {
    {
      const auto wake = std::min(steady::now() + poll_interval, last_progress + env.idle_limit);
      std::unique_lock lock(p.end_guard);
      p.end_signal.wait_until(lock, wake, [&] { return p.ended; });
    }
    const int32_t percent = load_percent(p);
    if (percent == 100 || percent == ended_marker) return false;
    const auto now = steady::now();
    if (percent != last_percent) {
      last_percent = percent;
      last_progress = now;
      record.status = std::to_string(percent) + " %";
      env.list.set_percent(video_id, percent);
      show(env, index, record);
      continue;
    }
    if (now - last_file_check >= file_check_interval) {
      last_file_check = now;
      const std::uintmax_t size = file_size_or_zero(p.path);
      if (size != last_file_size) {
        last_file_size = size;
        last_progress = now;
      }
    }
    if (now - last_progress >= env.idle_limit) {
      p.stop_requested.store(true);
      env.row_handles.stop(index + 1);
      return true;
    }
  }
}

}  // namespace

void download_worker(task_environment& env, data_pack pack, int32_t index, format_choice choice) {
  const int32_t number = index + 1;
  const std::string& video_id = pack.video_id;
  const std::string proxy = env.settings.runtime_proxy();
  const std::string address = pack.formats.at(static_cast<std::size_t>(choice.chosen_format_index)).url;

  detail_thing record;
  record.sn = std::to_string(number);
  record.title = choice.chosen_path;
  record.video_id = video_id;

  const int32_t size = request_size(address, proxy);
  if (size < 1) {
    // A length of 0 gives nothing to transfer and nothing to show progress for.
    record.status = "Fail";
  } else {
    record.status = "0 %";
    record.bytes = size_text(size);
    env.list.add_entry(video_id);
    store([&] { return env.list.set_title(video_id, choice.title); });
    store([&] { return env.list.set_file(video_id, choice.file_name, choice.folder); });
    store([&] { return env.list.set_bytes(video_id, record.bytes); });
    store([&] { return env.list.set_length_text(video_id, choice.length_text); });

    transfer_params params;
    params.address = address;
    params.path = choice.chosen_path;
    params.size = size;
    params.task_index = index;
    params.proxy = proxy;
    auto slots = new_thread_slots(1);
    start_thread(*slots, 0, [&env, &params] { transfer_thread(env, params); });
    show(env, index, record);
    env.list.set_percent(video_id, 0);

    const bool timed_out = watch(env, params, index, video_id, record);
    wait_threads(std::move(slots));

    // Done means the whole stream is in the file, whatever else happened on the way.
    if (params.result == 0 && load_percent(params) == 100) {
      record.status = "Done";
      store([&] { return env.list.set_percent(video_id, 100); });
    } else {
      record.status = timed_out ? "Time out" : "Fail";
    }
  }

  store([&] { return env.list.set_done(video_id, record.status == "Done"); });
  store([&] { return env.list.set_finish_time(video_id); });
  show(env, index, record);
  env.running.lower();
  if (env.settings.log_enabled()) env.list.write_log(env.start_folder + "/log.htm");
  if (const int32_t limit = env.list_maximum.load(); limit >= 0)
    env.list.save_list(env.start_folder + "/glimmerfetch.lst", limit);
}

}  // namespace gf
