// The worker of one task: its tries (a size request and a transfer each), the waits between them, and
// the task's end. The session starts it on its own thread.
#pragma once

#include "glimmerfetch/downloading/task_session.h"

namespace gf {

// Carries task `id` from its first size request to its end: tries again after a break as often as the
// settings allow, resuming from the partial file, and ends the task once (list entry, log page, list
// file, end event). A stop asked at any moment ends it "stopped". `request` is its own copy; its file is
// claimed for it.
void download_worker(task_session& session, task_id id, download_request request);

// The wait before the n-th retry (n from 1) before its random spread: min(60 s, 2 s * 2^(n-1)).
std::chrono::milliseconds retry_base_wait(int32_t retry);
// The same with a spread of up to 20 % either way, so that tasks broken off together do not retry
// together.
std::chrono::milliseconds retry_wait(int32_t retry);

}  // namespace gf
