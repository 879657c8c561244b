/*
 * Runs procedures on threads in two ways: thread_slots are filled by index and joined together by
 * wait_threads, and a worker_set's threads flag their own end, so each start() reaps the finished
 * ones. Both join outside any lock.
 */
#include <algorithm>

#include "glimmerfetch/downloading/Thread.h"

namespace gf {

std::unique_ptr<thread_slots> new_thread_slots(int count) {
  auto slots = std::make_unique<thread_slots>();
  // A negative count gives no slots.
  slots->threads.resize(static_cast<std::size_t>(std::max(count, 0)));
  return slots;
}

void start_thread(thread_slots& slots, int slot, std::function<void()> procedure) {
  // at() throws for a slot out of range. The slot must not already hold a joinable thread, since
  // assigning over one terminates the program.
  slots.threads.at(static_cast<std::size_t>(slot)) = std::thread(std::move(procedure));
}

void wait_threads(std::unique_ptr<thread_slots> slots) {
  if (!slots) return;
  for (std::thread& t : slots->threads)
    if (t.joinable()) t.join();
}

void worker_set::start(std::function<void()> procedure) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::vector<worker> finished;
  {
    const std::lock_guard lock(guard_);
    // Running workers move to the front. The ended ones are moved out and joined after the lock is
    // released.
    auto gone =
        std::partition(workers_.begin(), workers_.end(), [](const worker& w) { return !w.ended->load(); });
    std::move(gone, workers_.end(), std::back_inserter(finished));
    workers_.erase(gone, workers_.end());
    workers_.push_back({std::thread([procedure = std::move(procedure), ended] {
                          procedure();
                          ended->store(true);
                        }),
                        ended});
  }
  for (worker& w : finished) w.thread.join();  // already at their last step: returns at once
}

void worker_set::wait_all() {
  std::vector<worker> all;
  {
    const std::lock_guard lock(guard_);
    all.swap(workers_);
  }
  for (worker& w : all) w.thread.join();
}

}  // namespace gf
