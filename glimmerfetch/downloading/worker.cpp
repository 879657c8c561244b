#include "glimmerfetch/downloading/worker.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <system_error>
#include <utility>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/downloading/shared_slot.h"
#include "glimmerfetch/downloading/split_transfer.h"
#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/platform/files.h"
#include "kovel/Kv.h"

namespace gf {
namespace {

using steady = std::chrono::steady_clock;

// Why a request ended, as the request library tells it.
struct request_end {
  int32_t reason = KV_END_NONE;
  int32_t status = 0;

  // A break that another try may mend: the line, the service's servers or the body, not a refusal.
  bool is_break() const {
    return reason == KV_END_CONNECTION || reason == KV_END_STALLED || reason == KV_END_SHORT_BODY ||
           (reason == KV_END_HTTP_STATUS && status >= 500 && status <= 599);
  }
};

request_end end_of(const kv_handle* h) {
  return {kv_end_reason(h), kv_end_status(h)};
}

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
  int32_t result = -1;  // read by the worker only after joining, as is `end`
  request_end end;

  // Set by the transfer thread as its last step, so the watching worker wakes at the end at once.
  std::mutex end_guard;
  std::condition_variable end_signal;
  bool ended = false;
};

int32_t percent_of(int64_t done, int64_t total) {
  return total > 0 ? static_cast<int32_t>(std::min<int64_t>(done, total) * 100 / total) : 0;
}

// How the watching worker sees a running transfer of one connection.
struct one_connection {
  task_session& s;
  transfer_params& p;
  int64_t done() { return load_slot(p.done); }
  int32_t percent() { return load_slot(p.percent); }
  int64_t kept() { return std::max<int64_t>(load_slot(p.kept), 0); }
  void halt() { s.halt_requests(p.id); }
  std::mutex& end_guard() { return p.end_guard; }
  std::condition_variable& end_signal() { return p.end_signal; }
  bool ended() const { return p.ended; }
};

// The same for a transfer over several connections, which ends all of them itself once asked.
struct split_params {
  split_progress progress;
  int64_t kept = 0;  // what the partial file held when it started
  split_end result = split_end::broken;
  std::mutex end_guard;
  std::condition_variable end_signal;
  bool ended = false;
};
struct several_connections {
  split_params& p;
  int64_t total;
  int64_t done() { return p.progress.done.load(); }
  int32_t percent() { return percent_of(done(), total); }
  int64_t kept() const { return p.kept; }
  void halt() { p.progress.stop.store(true); }
  std::mutex& end_guard() { return p.end_guard; }
  std::condition_variable& end_signal() { return p.end_signal; }
  bool ended() const { return p.ended; }
};

void reached(task_session& s, task_id id, worker_step step) {
  if (s.at_step) s.at_step(id, step);
}

// A prepared request for `address`, or nullptr.
kv_handle* new_request(const std::string& address, const std::string& proxy) {
  kv_handle* h = kv_new();
  if (h == nullptr) return nullptr;
  if (kv_init_common(h, address.c_str()) >= 0 && (proxy.empty() || kv_proxy(h, proxy.c_str()) >= 0)) return h;
  kv_finish(h);
  kv_delete(h);
  return nullptr;
}

void release(kv_handle* h) {
  kv_finish(h);
  kv_delete(h);
}

void transfer_thread(task_session& s, transfer_params& p) {
  for (bool restart = false;; restart = true) {
    reached(s, p.id, restart ? worker_step::before_restart : worker_step::before_transfer);
    kv_handle* h = new_request(p.address, p.proxy);
    if (h == nullptr) break;
    if (!s.publish(p.id, h)) {
      release(h);
      p.result = -2;
      break;
    }
    p.result = kv_do_range(h, p.part.c_str(), p.offset, p.total, &p.percent, &p.done, &p.kept);
    p.end = end_of(h);
    s.withdraw(p.id, h);
    release(h);
    // A range answer that does not fit the partial file: the file is untouched, start over from 0.
    if (p.result != -3 || p.offset == 0) break;
    p.offset = 0;
  }
  const std::lock_guard lock(p.end_guard);
  p.ended = true;
  p.end_signal.notify_all();
}

// The stream's size, or -1 with why it could not be learnt; -2 when a stop was asked before it ran.
int64_t request_size(task_session& s, task_id id, const std::string& address, const std::string& proxy,
                     request_end& end) {
  kv_handle* h = new_request(address, proxy);
  if (h == nullptr) return -1;
  if (!s.publish(id, h)) {
    release(h);
    return -2;
  }
  int64_t size = -1;
  const bool known = kv_get_length64(h, &size) >= 0;
  end = end_of(h);
  s.withdraw(id, h);
  release(h);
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

// What the partial file of `request` holds of its stream of `total` bytes: only what a record of the
// same video, stream and total says is in.
range_list bytes_kept(const download_request& request, int64_t total) {
  const std::string path = request.path();
  const std::optional<resume_record> record = read_resume_record(path);
  if (!record || record->video_id != request.video.video_id || record->stream_line != request.stream_line ||
      record->total != total)
    return {};
  return bytes_in(path, *record);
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

// How one try ended, and whether another may mend it.
struct try_end {
  task_outcome outcome = task_outcome::failed;
  bool retry = false;
};

// One task's worker: its values across tries.
class worker {
 public:
  worker(task_session& s, task_id id, download_request request)
      : s_(s),
        id_(id),
        request_(std::move(request)),
        path_(request_.path()),
        part_(path_ + std::string(part_suffix)),
        proxy_(s.settings().runtime_proxy()),
        address_(request_.video.formats.at(static_cast<std::size_t>(request_.stream)).url) {
    record_.sn = std::to_string(id + 1);
    record_.title = path_;
    record_.video_id = request_.video.video_id;
  }

  void run() {
    const int32_t tries = 1 + std::clamp(s_.settings().retry_times(), 0, 10);
    task_outcome outcome = task_outcome::failed;
    for (int32_t n = 1;; ++n) {
      const try_end end = one_try(n);
      outcome = end.outcome;
      if (!end.retry || n >= tries || !wait_to_retry(n, tries)) break;
    }
    if (s_.stop_asked(id_)) outcome = outcome == task_outcome::done ? outcome : task_outcome::stopped;
    finish(outcome);
  }

 private:
  void show(task_phase phase) {
    s_.set_phase(id_, phase);
    s_.task_table.update(id_, record_);
    s_.shell().task_changed(id_, phase, record_, figures_);
  }

  try_end one_try(int32_t n) {
    const std::string& video_id = request_.video.video_id;
    reached(s_, id_, worker_step::before_size);
    if (n > 1) {
      record_.status = std::to_string(figures_.percent) + " %";
      figures_.next_try = figures_.tries = 0;
      figures_.retry_in = 0;
      show(task_phase::sizing);
    }
    request_end end;
    const int64_t total = s_.stop_asked(id_) ? -2 : request_size(s_, id_, address_, proxy_, end);
    if (total == -2 || s_.stop_asked(id_)) return {task_outcome::stopped, false};
    // A length of 0 gives nothing to transfer; one the disk cannot hold would fail on the way; and a
    // stream that announces another total than before is another stream.
    if (total < 1) return {task_outcome::failed, total < 0 && end.is_break()};
    if (first_total_ >= 0 && total != first_total_) return {task_outcome::failed, false};
    first_total_ = total;
    const range_list have = bytes_kept(request_, total);
    if (!room_for(request_.folder, total - bytes_of(have))) return {task_outcome::failed, false};

    figures_.total = total;
    record_.bytes = size_text(total);
    if (n == 1) record_.status = "0 %";
    s_.make_entry(request_);
    store([&] { return s_.download_list.set_bytes(video_id, record_.bytes); });
    // A record's save cut short by a crash leaves a temporary file beside it; this task owns the name.
    platform::remove_stale_temporaries(request_.folder, {request_.file_name + std::string(resume_suffix)});

    // Several connections when they are worth it, and always where an earlier split left holes; one
    // connection from the end of what is in otherwise, or after a split found the ranges ignored.
    const int connections = std::clamp(s_.settings().connections(), 1, 16);
    const bool holes = !have.empty() && (have.size() > 1 || have.front().first != 0);
    int64_t offset = have.empty() ? 0 : have.front().end;
    bool silent = false;
    if (holes || (connections > 1 && worth_splitting(total - bytes_of(have), connections))) {
      const split_end split = split_try(total, have, connections, silent);
      if (split == split_end::complete) return finished(total);
      if (s_.stop_asked(id_)) return {task_outcome::stopped, false};
      if (silent) return {task_outcome::timed_out, true};
      if (split != split_end::ranges_ignored) return {task_outcome::failed, split == split_end::broken};
      offset = 0;
    }
    write_resume_record(path_, {video_id, request_.stream_line, total});

    transfer_params params;
    params.address = address_;
    params.part = part_;
    params.proxy = proxy_;
    params.id = id_;
    params.offset = offset;
    params.total = total;
    auto slots = new_thread_slots(1);
    start_thread(*slots, 0, [this, &params] { transfer_thread(s_, params); });
    show(task_phase::transferring);
    if (n == 1) s_.download_list.set_percent(video_id, 0);

    one_connection probe{s_, params};
    silent = watch(probe);
    wait_threads(std::move(slots));
    figures_.done = load_slot(params.done);
    figures_.percent = load_slot(params.percent);

    if (params.result == 0) return finished(total);
    if (s_.stop_asked(id_)) return {task_outcome::stopped, false};
    if (silent) return {task_outcome::timed_out, true};
    return {task_outcome::failed, params.result == -1 && params.end.is_break()};
  }

  // The whole stream is in the partial file: done once it has its chosen name.
  try_end finished(int64_t total) {
    std::error_code ec;
    if (file_length(part_) != total || (std::filesystem::rename(part_, path_, ec), ec))
      return {task_outcome::failed, false};
    remove_resume_record(path_);
    store([&] { return s_.download_list.set_percent(request_.video.video_id, 100); });
    return {task_outcome::done, false};
  }

  // Fetches what `have` lacks over several connections, keeping the record of the ranges in.
  split_end split_try(int64_t total, const range_list& have, int connections, bool& silent) {
    const std::string& video_id = request_.video.video_id;
    write_resume_record(path_, {video_id, request_.stream_line, total, have});
    split_job job;
    job.address = address_;
    job.proxy = proxy_;
    job.part = part_;
    job.total = total;
    job.connections = connections;
    job.have = have;
    job.save = [this, &video_id, total](const range_list& in) {
      write_resume_record(path_, {video_id, request_.stream_line, total, in});
    };
    split_params params;
    params.kept = bytes_of(have);
    params.progress.done.store(params.kept);
    auto slots = new_thread_slots(1);
    start_thread(*slots, 0, [this, &job, &params] {
      reached(s_, id_, worker_step::before_transfer);
      const split_end end = run_split_transfer(job, params.progress);
      const std::lock_guard lock(params.end_guard);
      params.result = end;
      params.ended = true;
      params.end_signal.notify_all();
    });
    show(task_phase::transferring);
    several_connections probe{params, total};
    silent = watch(probe);
    wait_threads(std::move(slots));
    figures_.done = probe.done();
    figures_.percent = probe.percent();
    return params.result;
  }

  // Watches the transfer until it ends or receives nothing for the idle limit; true when it was halted
  // for silence. The percentage changes the row's status text at once; bytes, speed and time left follow
  // every figures_interval. The slots have no signal of their own, so they are looked at every
  // poll_interval; the end of the transfer wakes the worker at once.
  template <class Transfer>
  bool watch(Transfer& t) {
    constexpr auto poll_interval = std::chrono::milliseconds(50);
    int32_t last_percent = t.percent();
    int64_t last_done = t.done();
    auto last_progress = steady::now();
    auto last_figures = last_progress;
    speed_average speed;
    speed.add(last_progress, 0);
    for (;;) {
      {
        const auto wake = std::min(steady::now() + poll_interval, last_progress + s_.idle_limit);
        std::unique_lock lock(t.end_guard());
        if (t.end_signal().wait_until(lock, wake, [&] { return t.ended(); })) return false;
      }
      // The session stops a request it knows itself; a split transfer's connections are its own.
      if (s_.stop_asked(id_)) t.halt();
      const auto now = steady::now();
      const int32_t percent = t.percent();
      const int64_t done = t.done();
      if (done != last_done) {
        last_done = done;
        last_progress = now;
      }
      bool changed = false;
      if (now - last_figures >= s_.figures_interval) {
        last_figures = now;
        const int64_t new_speed = speed.add(now, std::max<int64_t>(done - t.kept(), 0));
        changed = figures_.done != done || figures_.speed != new_speed;
        figures_.done = done;
        figures_.speed = new_speed;
      }
      if (percent != last_percent && percent >= 0 && percent <= 100) {
        last_percent = percent;
        record_.status = std::to_string(percent) + " %";
        s_.download_list.set_percent(request_.video.video_id, percent);
        changed = true;
      }
      figures_.percent = last_percent;
      if (changed) show(task_phase::transferring);
      if (now - last_progress >= s_.idle_limit) {
        // The watchdog's halt is not the user's stop: the try may be retried.
        t.halt();
        return true;
      }
    }
  }

  // Waits before try n + 1 of `tries`, counting down on the row; false when a stop ended the wait.
  bool wait_to_retry(int32_t n, int32_t tries) {
    const std::chrono::milliseconds asked = retry_wait(n);
    const std::chrono::milliseconds real = s_.retry_clock ? s_.retry_clock(asked) : asked;
    const auto until = steady::now() + real;
    record_.status = retry_text;
    figures_.speed = 0;
    figures_.next_try = n + 1;
    figures_.tries = tries;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - steady::now());
      if (left.count() <= 0) return !s_.stop_asked(id_);
      figures_.retry_in = (left.count() + 999) / 1000;
      show(task_phase::waiting_retry);
      const auto step = std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(1000));
      if (!s_.wait_unless_stopped(id_, step)) return false;
    }
  }

  void finish(task_outcome outcome) {
    record_.status = outcome_text(outcome);
    figures_.speed = 0;
    s_.end_entry(request_.video.video_id, outcome == task_outcome::done);
    s_.task_table.update(id_, record_);
    // Free before the end is told, so whoever hears of it finds the file and a slot free.
    s_.worker_ended(id_, path_);
    s_.shell().task_ended(id_, outcome, record_);
    if (s_.settings().log_enabled()) s_.download_list.write_log(s_.start_folder() + "/log.htm");
    s_.save_known();
  }

  task_session& s_;
  const task_id id_;
  download_request request_;
  const std::string path_;
  const std::string part_;
  const std::string proxy_;
  const std::string address_;
  detail_thing record_;
  task_figures figures_;
  int64_t first_total_ = -1;
};

}  // namespace

std::chrono::milliseconds retry_base_wait(int32_t retry) {
  const int32_t doublings = std::clamp(retry - 1, 0, 5);  // 2 s * 2^5 is past the cap already
  return std::min<std::chrono::milliseconds>(std::chrono::seconds(60),
                                             std::chrono::milliseconds(2000) * (1 << doublings));
}

std::chrono::milliseconds retry_wait(int32_t retry) {
  const auto base = retry_base_wait(retry).count();
  return std::chrono::milliseconds(base * kv_random_2(800, 1200) / 1000);
}

void download_worker(task_session& session, task_id id, download_request request) {
  worker(session, id, std::move(request)).run();
}

}  // namespace gf
