// Where a thread runs.
#pragma once

namespace gf::platform {

// The core the calling thread runs on at this moment; -1 where the system does not say.
int current_core();

// Moves the calling thread off `core` when it runs there and may run on another, then lets it run on
// all its cores again; the scheduler does not move a busy thread back. A new thread may start on the
// core of the thread that made it, and two busy threads on one core take turns instead of running side
// by side.
void move_off_core(int core);

}  // namespace gf::platform
