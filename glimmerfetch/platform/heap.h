// Room in a thread's heap.
#pragma once

#include <cstddef>

namespace gf::platform {

// Makes the heap of the calling thread hold `bytes` from the start. Without it a new thread's heap grows
// a page at a time as it fills, a system call each, which also holds up the page faults of every other
// thread. Works only as a new thread's first allocation: a thread that has allocated already, or that
// takes over the heap of one that has ended, keeps the heap it has. The room is address space; memory
// comes as it is used.
void reserve_thread_heap(std::size_t bytes);

}  // namespace gf::platform
