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
//
// A task's worker runs requests one after another, with moments between them when no handle is
// published. So that a stop pressed in such a moment is not lost, the worker holds its task open from
// open() to close(): a stop of an open task is remembered, passed to any handle set later, and
// answered by stop_requested().
class row_handle_map {
 public:
  void open(int32_t task);
  // Forgets `task`, its handle and any stop asked for it.
  void close(int32_t task);
  void set(int32_t task, kv_handle* handle);
  // Withdraws the handle of `task`; an open task stays open. A number without an entry is left alone.
  void clear(int32_t task);
  // True when `task` has a running transfer.
  bool contains(int32_t task) const;
  // Asks `task` to stop: its running transfer at once, an open task's next request before it starts.
  // False (nothing done) when the task has neither.
  bool stop(int32_t task);
  // Whether a stop has been asked for the open `task`.
  bool stop_requested(int32_t task) const;

 private:
  struct entry {
    kv_handle* handle = nullptr;
    bool open = false;
    bool stop = false;
  };
  mutable std::mutex guard_;
  std::unordered_map<int32_t, entry> entries_;
};

}  // namespace gf
