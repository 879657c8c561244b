// Sets of byte positions of a stream, as runs of [first, end): what a partial file holds and what is
// still missing of it.
#pragma once

#include <cstdint>
#include <vector>

namespace gf {

struct byte_range {
  std::int64_t first = 0;
  std::int64_t end = 0;  // one past the last byte
  friend bool operator==(const byte_range&, const byte_range&) = default;
};

// Sorted by first byte and disjoint; the functions below keep it so.
using range_list = std::vector<byte_range>;

// Whether `ranges` is sorted, disjoint, without empty runs and within [0, total).
bool ranges_fit(const range_list& ranges, std::int64_t total);
// Any runs, in any order, overlapping or empty, as a sorted list with touching runs joined.
range_list joined(range_list ranges);
// What [0, total) holds beyond `have` (which must fit total).
range_list missing_ranges(const range_list& have, std::int64_t total);
std::int64_t bytes_of(const range_list& ranges);

}  // namespace gf
