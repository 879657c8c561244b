// A stream fetched over several connections at once, each asking for its own byte range and writing
// it at its place in the partial file. Video services limit each connection's speed, so several
// connections together fetch faster than one.
//
// How a task uses it: have = bytes_in(path, record) for a record of the same video, stream and total.
// When the missing bytes are worth_splitting, or `have` has holes (an earlier split left them), the
// task runs run_split_transfer, saving a record with ranges. Otherwise it goes on as one connection
// with kv_do_range from the end of `have`, under a record without ranges. ranges_ignored means the
// latter from zero: the record is written without ranges first, as kv_do_range cuts the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "glimmerfetch/downloading/byte_ranges.h"

namespace gf {

struct split_job {
  std::string address;  // the stream's address, prepared as kv_init_common takes it
  std::string proxy;    // empty: none
  std::string part;     // the partial file: created when missing; what it holds is never cut away
  std::int64_t total = 0;
  int connections = 1;
  range_list have;  // what the partial file already holds of the stream (bytes_in of its record)
  // Keeps what is in (the resume record): every couple of seconds while the transfer runs, and once at
  // its end unless the stream is whole (the caller then renames the file and drops the record). The
  // bytes it names are on the disk before it is called. Called by one thread at a time, not always the
  // caller's.
  std::function<void(const range_list&)> save;
};

// Written by the transfer (`done`) and by its caller (`stop`), from any thread.
struct split_progress {
  std::atomic<std::int64_t> done{0};  // bytes of the stream in the file, `have` included
  std::atomic<bool> stop{false};      // ends every connection within about a second
};

enum class split_end {
  complete,        // all `total` bytes are in the file
  stopped,         // `stop` was set
  broken,          // every connection broke off (lost, silent, short, a 5xx answer): worth another try
  refused,         // every connection was refused (a 4xx answer, or an answer that cannot be used)
  write_failed,    // the partial file could not be opened or written (a full disk)
  ranges_ignored,  // a range answered whole (200) or with another total: fetch from zero over one
                   // connection instead; nothing of that answer was written
};

// Fetches what `job.have` lacks of [0, job.total) over up to job.connections connections at once, each
// through the proxy with the service's headers and cookie. The missing bytes are cut into one range per
// connection; a connection whose range is in takes over a range left by one that broke off, or else
// the second half of the largest range still running. A connection that breaks off or is refused ends,
// and the others take over its range; the transfer is broken only when no connection is left.
// Blocks until it ends; the caller watches progress.done for silence and sets stop.
split_end run_split_transfer(const split_job& job, split_progress& progress);

// Whether `missing` bytes are worth fetching over `connections` connections: at least one MiB each.
bool worth_splitting(std::int64_t missing, int connections);

// How the missing bytes are first shared out: each missing run cut into ranges of about an equal share
// of all missing bytes over `connections` (at least a MiB), so more ranges than connections only when
// the missing bytes lie in several runs. The ranges beyond the connections wait for the first free one.
range_list first_ranges(const range_list& missing, int connections);

}  // namespace gf
