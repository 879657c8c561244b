/*
 * Keeps, under one mutex, each task's handle together with its open and stop flags. This lets
 * stop() reach a running transfer at once, and lets set() replay a stop pressed between requests.
 */
#include "glimmerfetch/tasks/row_handles.h"

#include <atomic>

namespace gf {
namespace {

// The transfer reads `stop` on its own thread while it runs.
void ask_to_stop(kv_handle* handle) {
  std::atomic_ref<int32_t>(handle->stop).store(1);
}

}  // namespace

void row_handle_map::open(int32_t task) {
  const std::lock_guard lock(guard_);
  // operator[] creates the entry when it is absent; an existing entry keeps its handle and its
  // stop flag.
  entries_[task].open = true;
}

void row_handle_map::close(int32_t task) {
  const std::lock_guard lock(guard_);
  entries_.erase(task);
}

void row_handle_map::set(int32_t task, kv_handle* handle) {
  if (handle == nullptr) {
    clear(task);
    return;
  }
  const std::lock_guard lock(guard_);
  entry& e = entries_[task];
  e.handle = handle;
  if (e.stop) ask_to_stop(handle);
}

void row_handle_map::clear(int32_t task) {
  const std::lock_guard lock(guard_);
  const auto it = entries_.find(task);
  if (it == entries_.end()) return;
  // An open task keeps its entry, so a remembered stop survives until close(); a task set without
  // open() loses its entry here.
  if (it->second.open) {
    it->second.handle = nullptr;
  } else {
    entries_.erase(it);
  }
}

bool row_handle_map::contains(int32_t task) const {
  const std::lock_guard lock(guard_);
  const auto it = entries_.find(task);
  return it != entries_.end() && it->second.handle != nullptr;
}

bool row_handle_map::stop(int32_t task) {
  const std::lock_guard lock(guard_);
  const auto it = entries_.find(task);
  // No entry means there is no handle and no open worker to tell.
  if (it == entries_.end()) return false;
  it->second.stop = true;
  if (it->second.handle != nullptr) ask_to_stop(it->second.handle);
  return true;
}

bool row_handle_map::stop_requested(int32_t task) const {
  const std::lock_guard lock(guard_);
  const auto it = entries_.find(task);
  return it != entries_.end() && it->second.stop;
}

}  // namespace gf
