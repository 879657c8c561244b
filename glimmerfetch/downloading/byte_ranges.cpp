/*
 * Checks and builds sorted, disjoint lists of [first, end) runs: it merges runs given in any
 * order, takes what is missing within a total and counts bytes.
 */
#include "glimmerfetch/downloading/byte_ranges.h"

#include <algorithm>

namespace gf {

bool ranges_fit(const range_list& ranges, std::int64_t total) {
  std::int64_t previous_end = 0;
  for (const byte_range& r : ranges) {
    // Touching runs pass, so {0,5},{5,9} fits a total of 9. Because previous_end starts at 0, a
    // negative first is rejected.
    if (r.first < previous_end || r.end <= r.first || r.end > total) return false;
    previous_end = r.end;
  }
  return true;
}

range_list joined(range_list ranges) {
  std::erase_if(ranges, [](const byte_range& r) { return r.end <= r.first; });
  std::sort(ranges.begin(), ranges.end(), [](const byte_range& a, const byte_range& b) { return a.first < b.first; });
  range_list out;
  for (const byte_range& r : ranges) {
    // Using <= joins touching runs: {5,8} after {0,5} becomes {0,8}.
    if (!out.empty() && r.first <= out.back().end)
      out.back().end = std::max(out.back().end, r.end);
    else
      out.push_back(r);
  }
  return out;
}

range_list missing_ranges(const range_list& have, std::int64_t total) {
  range_list out;
  std::int64_t at = 0;
  for (const byte_range& r : have) {
    // Collects the gap before each run: have {2,4},{6,10} with total 10 gives {0,2},{4,6}.
    if (r.first > at) out.push_back({at, r.first});
    at = std::max(at, r.end);
  }
  if (at < total) out.push_back({at, total});
  return out;
}

std::int64_t bytes_of(const range_list& ranges) {
  std::int64_t sum = 0;
  for (const byte_range& r : ranges) sum += r.end - r.first;
  return sum;
}

}  // namespace gf
