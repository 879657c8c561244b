// Library internals that tests reach directly by linking the library's objects. None is exported
// from libkovel.so.
#pragma once

#include <chrono>
#include <cstdint>

namespace kovel {

// Seed of the generator for a time in 100-nanosecond units since 1601-01-01 UTC.
std::int32_t seed_from_file_time(std::uint64_t hundred_ns_since_1601);
// The current time in 100-nanosecond units since 1601-01-01 UTC.
std::uint64_t file_time_now();
// Replaces the generator's state.
void set_random_state(std::int32_t state);

// How long a run may go without receiving a byte before it fails (120 s unless changed).
std::chrono::milliseconds idle_limit();
void set_idle_limit(std::chrono::milliseconds limit);

}  // namespace kovel
