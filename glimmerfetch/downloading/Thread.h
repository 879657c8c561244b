// The thread operations: slots for a task's own threads, and the set of download workers of the run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

}  // namespace gf
