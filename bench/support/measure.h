// What the benchmarks measure with: CPU time from getrusage and percentiles of samples.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gf::bench {

// User and system CPU of `who` (RUSAGE_SELF, RUSAGE_THREAD, ...) in milliseconds.
inline double cpu_ms(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The value below which a share `p` (0 to 1) of `values` lies; `values` must not be empty.
inline double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

}  // namespace gf::bench
