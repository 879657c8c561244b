// Wall-clock and pause helpers of the core.
#pragma once

#include <chrono>
#include <string>

namespace gf::platform {

// The current local date and time as "mm/dd/yyyy hh:nn:ss" (two digits each, four-digit year).
std::string local_time_text();

// Same pattern for a given instant; exposed so the format can be checked against a known time.
std::string local_time_text(std::chrono::system_clock::time_point when);

void sleep_ms(int milliseconds);

}  // namespace gf::platform
