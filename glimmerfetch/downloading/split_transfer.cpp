#include "glimmerfetch/downloading/split_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "glimmerfetch/downloading/shared_slot.h"
#include "kovel/Kv.h"

namespace gf {
namespace {

using steady = std::chrono::steady_clock;

constexpr std::int64_t mib = 1 << 20;
constexpr std::int64_t least_range = mib;
// A connection may have written a piece or two beyond what its done slot shows when its range is cut,
// so only a range with this much left is cut in two, and the cut lies half of it ahead.
constexpr std::int64_t least_takeover = 2 * mib;
constexpr auto save_interval = std::chrono::seconds(2);
constexpr auto poll_interval = std::chrono::milliseconds(50);

// One range on one connection. kv_do_part reads `end` and writes `done` while it runs.
struct running_range {
  std::int64_t first = 0;
  alignas(8) std::int64_t end = 0;   // lowered when another connection takes over its second half
  alignas(8) std::int64_t done = 0;  // bytes of the range in the file

  std::int64_t reached() { return first + load_slot(done); }
};

// What one connection's end means for the whole transfer.
enum class range_end { in, broken, refused, stopped, fatal };

class split_run {
 public:
  split_run(const split_job& job, split_progress& progress, int fd)
      : job_(job), progress_(progress), fd_(fd) {}

  split_end run(const range_list& missing) {
    const range_list ranges = first_ranges(missing, job_.connections);
    waiting_.assign(ranges.begin(), ranges.end());
    in_ = job_.have;
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(job_.connections, 1)), ranges.size());
    handles_.assign(count, nullptr);
    connections_left_ = static_cast<int>(count);
    std::vector<std::thread> threads;
    for (std::size_t slot = 0; slot < count; ++slot) threads.emplace_back([this, slot] { connection(slot); });
    watch();
    for (std::thread& t : threads) t.join();
    const range_list in = what_is_in();
    if (in == range_list{{0, job_.total}}) return split_end::complete;
    keep(in);
    if (fatal_) return *fatal_;
    if (progress_.stop.load()) return split_end::stopped;
    return broken_ || !refused_ ? split_end::broken : split_end::refused;
  }

 private:
  // The calling thread: hands a stop on to every connection, counts the bytes and has the record saved
  // until the last connection has ended. Saving waits for the disk, so it runs beside, and a stop is
  // not held up by it.
  void watch() {
    auto last_save = steady::now();
    std::thread saver;
    std::atomic<bool> saving{false};
    std::unique_lock lock(guard_);
    while (connections_left_ > 0) {
      changed_.wait_for(lock, poll_interval);
      if (progress_.stop.load() && !ending_) end_all();
      range_list in = snapshot();
      progress_.done.store(bytes_of(in));
      if (steady::now() - last_save >= save_interval && !saving.load()) {
        last_save = steady::now();
        if (saver.joinable()) saver.join();
        saving = true;
        saver = std::thread([this, &saving, in = std::move(in)] {
          keep(in);
          saving = false;
        });
      }
    }
    lock.unlock();
    if (saver.joinable()) saver.join();
  }

  // What is in: what was there, the ranges fetched and the fetched start of each running range.
  range_list snapshot() {
    range_list in = in_;
    for (running_range& r : running_) in.push_back({r.first, r.reached()});
    return joined(std::move(in));
  }

  range_list what_is_in() {
    const std::lock_guard lock(guard_);
    range_list in = snapshot();
    progress_.done.store(bytes_of(in));
    return in;
  }

  // The record may only name bytes that are on the disk.
  void keep(const range_list& in) {
    if (!job_.save) return;
    if (::fdatasync(fd_) == 0) job_.save(in);
  }

  // Called with guard_ held.
  void end_all() {
    ending_ = true;
    for (kv_handle* h : handles_)
      if (h != nullptr) kv_stop(h);
    changed_.notify_all();
  }

  // The next range for a free connection, or nullptr when there is none left to take; waits while the
  // running ranges may still leave one. Called with guard_ held.
  running_range* next_range(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      if (ending_) return nullptr;
      if (!waiting_.empty()) {
        const byte_range r = waiting_.front();
        waiting_.pop_front();
        running_range& taken = running_.emplace_back();
        taken.first = r.first;
        taken.end = r.end;
        return &taken;
      }
      running_range* largest = nullptr;
      std::int64_t largest_left = 0;
      for (running_range& r : running_) {
        const std::int64_t left = load_slot(r.end) - r.reached();
        if (left > largest_left) {
          largest = &r;
          largest_left = left;
        }
      }
      if (largest != nullptr && largest_left >= least_takeover) {
        const std::int64_t end = load_slot(largest->end);
        const std::int64_t cut = end - largest_left / 2;
        store_slot(largest->end, cut);
        running_range& taken = running_.emplace_back();
        taken.first = cut;
        taken.end = end;
        return &taken;
      }
      if (running_.empty()) return nullptr;
      changed_.wait(lock);
    }
  }

  // One connection's thread: ranges one after another until none is left or this one fails.
  void connection(std::size_t slot) {
    std::unique_lock lock(guard_);
    while (running_range* r = next_range(lock)) {
      lock.unlock();
      const range_end end = fetch(slot, *r);
      lock.lock();
      const std::int64_t reached = r->reached(), last = load_slot(r->end);
      in_.push_back({r->first, reached});
      if (reached < last) waiting_.push_front({reached, last});  // another connection takes it over
      in_ = joined(std::move(in_));
      running_.remove_if([r](const running_range& x) { return &x == r; });
      changed_.notify_all();
      if (end != range_end::in) break;
    }
    --connections_left_;
    changed_.notify_all();
  }

  range_end fetch(std::size_t slot, running_range& r) {
    kv_handle* h = kv_new();
    if (h == nullptr) return ended(range_end::broken);
    range_end end = range_end::refused;
    if (kv_init_common(h, job_.address.c_str()) >= 0 &&
        (job_.proxy.empty() || kv_proxy(h, job_.proxy.c_str()) >= 0)) {
      bool go = false;
      {
        const std::lock_guard lock(guard_);
        go = !ending_;
        if (go) handles_[slot] = h;
      }
      if (go) {
        const int32_t result = kv_do_part(h, fd_, r.first, &r.end, job_.total, &r.done);
        {
          const std::lock_guard lock(guard_);
          handles_[slot] = nullptr;
        }
        end = classify(h, result);
      } else {
        end = range_end::stopped;
      }
    }
    kv_finish(h);
    kv_delete(h);
    return ended(end);
  }

  range_end classify(const kv_handle* h, int32_t result) {
    switch (result) {
      case 0:
        return range_end::in;
      case -2:
        return range_end::stopped;
      case -3:
      case -4:
        return fail(split_end::ranges_ignored);
      default:
        break;
    }
    switch (kv_end_reason(h)) {
      case KV_END_WRITE:
        return fail(split_end::write_failed);
      case KV_END_STOPPED:
        return range_end::stopped;
      case KV_END_CONNECTION:
      case KV_END_STALLED:
      case KV_END_SHORT_BODY:
        return range_end::broken;
      case KV_END_HTTP_STATUS:
        return kv_end_status(h) >= 500 ? range_end::broken : range_end::refused;
      case KV_END_RANGE:
        return fail(split_end::ranges_ignored);
      default:
        return range_end::refused;
    }
  }

  // An end that no other connection can make good ends them all.
  range_end fail(split_end why) {
    const std::lock_guard lock(guard_);
    if (!fatal_) fatal_ = why;
    end_all();
    return range_end::fatal;
  }

  range_end ended(range_end end) {
    const std::lock_guard lock(guard_);
    broken_ = broken_ || end == range_end::broken;
    refused_ = refused_ || end == range_end::refused;
    return end;
  }

  const split_job& job_;
  split_progress& progress_;
  const int fd_;

  std::mutex guard_;
  std::condition_variable changed_;  // a range or a connection ended, or the transfer is ending
  std::deque<byte_range> waiting_;   // ranges no connection fetches yet
  std::list<running_range> running_;
  range_list in_;                    // what was there and the ranges fetched since
  std::vector<kv_handle*> handles_;  // each connection's running request, for a stop
  int connections_left_ = 0;
  bool ending_ = false;
  bool broken_ = false;
  bool refused_ = false;
  std::optional<split_end> fatal_;
};

struct file_closer {
  int fd = -1;
  ~file_closer() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool worth_splitting(std::int64_t missing, int connections) {
  return connections > 1 && missing / connections >= least_range;
}

range_list first_ranges(const range_list& missing, int connections) {
  const std::int64_t share = std::max(bytes_of(missing) / std::max(connections, 1), least_range);
  range_list out;
  for (const byte_range& run : missing) {
    const std::int64_t length = run.end - run.first;
    const std::int64_t count = std::max<std::int64_t>((length + share / 2) / share, 1);
    for (std::int64_t i = 0; i < count; ++i)
      out.push_back({run.first + length * i / count, run.first + length * (i + 1) / count});
  }
  return out;
}

split_end run_split_transfer(const split_job& job, split_progress& progress) {
  if (job.total < 1 || !ranges_fit(job.have, job.total)) return split_end::refused;
  file_closer file;
  file.fd = ::open(job.part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat info {};
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0) return split_end::write_failed;
  // Bytes past the stream's end are no part of it, and the finished file must end with the stream.
  if (info.st_size > job.total && ::ftruncate(file.fd, static_cast<off_t>(job.total)) != 0)
    return split_end::write_failed;
  progress.done.store(bytes_of(job.have));
  const range_list missing = missing_ranges(job.have, job.total);
  if (missing.empty()) return split_end::complete;
  return split_run(job, progress, file.fd).run(missing);
}

}  // namespace gf
