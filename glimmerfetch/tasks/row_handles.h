// The map from each running task (its task_id) to the request handle of its transfer, through which the
// window stops it.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "kovel/Kv.h"

namespace gf {

// A transfer thread publishes its handle with set() before the transfer runs and withdraws it with
// clear() before releasing it. stop() writes the handle's `stop` field while holding the map's lock, so
// once clear() has returned no other thread can still be touching that handle.
class row_handle_map {
 public:
  void set(int32_t task, kv_handle* handle);
  // Removes the entry of `task`; a number without an entry is left alone.
  void clear(int32_t task);
  // True when `task` has a running transfer.
  bool contains(int32_t task) const;
  // Asks the running transfer of `task` to stop; false (nothing done) when it has none.
  bool stop(int32_t task);

 private:
  mutable std::mutex guard_;
  std::unordered_map<int32_t, kv_handle*> handles_;
};

}  // namespace gf
