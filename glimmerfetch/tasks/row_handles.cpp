#include "glimmerfetch/tasks/row_handles.h"

#include <atomic>

namespace gf {

void row_handle_map::set(int32_t task, kv_handle* handle) {
  const std::lock_guard lock(guard_);
  if (handle == nullptr) {
    handles_.erase(task);
  } else {
    handles_[task] = handle;
  }
}

void row_handle_map::clear(int32_t task) {
  const std::lock_guard lock(guard_);
  handles_.erase(task);
}

bool row_handle_map::contains(int32_t task) const {
  const std::lock_guard lock(guard_);
  return handles_.count(task) != 0;
}

bool row_handle_map::stop(int32_t task) {
  const std::lock_guard lock(guard_);
  const auto it = handles_.find(task);
  if (it == handles_.end()) return false;
  // The transfer reads `stop` on its own thread while it runs.
  std::atomic_ref<int32_t>(it->second->stop).store(1);
  return true;
}

}  // namespace gf
