// What a task is to the rest of the program: its identity, its figures while it runs, how it ended, and
// the request that starts it.
#pragma once

#include <cstdint>
#include <string>

#include "glimmerfetch/parsing/Parser.h"

namespace gf {

// One task from its start to its list entry: the index it was given when it started. Its grid row, its
// record in task_records, its control in the download session and its SN text (id + 1) all hang off
// this one number; the window looks up the row itself whenever it needs one.
using task_id = std::int32_t;

// Where a task is in its life. Only `ended` is final; every other phase can be stopped.
enum class task_phase {
  queued,         // waits for a free download slot; no request made yet
  sizing,         // asks the stream's size
  transferring,   // the stream comes in
  waiting_retry,  // a try broke off; the next one starts after a wait
  ended,          // the task_outcome says how
};

// How far a running task is. `percent` counts the whole file, so a resumed task starts where it left off.
struct task_figures {
  std::int32_t percent = 0;
  std::int64_t done = 0;   // bytes of the stream in the file
  std::int64_t total = 0;  // bytes announced by the size request
  std::int64_t speed = 0;  // bytes per second, averaged over the last few seconds
  // While waiting to retry: the try that comes next, of how many, and the seconds until it starts.
  std::int32_t next_try = 0;
  std::int32_t tries = 0;
  std::int64_t retry_in = 0;
};

// Seconds until the task is done at its current speed; -1 when there is no speed to go by.
inline std::int64_t seconds_left(const task_figures& f) {
  if (f.speed <= 0 || f.total < f.done) return -1;
  return (f.total - f.done + f.speed - 1) / f.speed;
}

enum class task_outcome {
  done,       // the whole stream is in the file under its chosen name
  failed,     // the size request or the transfer failed
  timed_out,  // nothing arrived for the idle limit
  stopped,    // the user stopped it
};

// Status texts of the phases that have one of their own; the others show their percentage.
inline constexpr const char* queued_text = "Queued";
inline constexpr const char* retry_text = "Retry";

// The status text a task ends with. A stopped task reads "Fail", as it always has.
inline const char* outcome_text(task_outcome outcome) {
  switch (outcome) {
    case task_outcome::done:
      return "Done";
    case task_outcome::timed_out:
      return "Time out";
    case task_outcome::failed:
    case task_outcome::stopped:
      break;
  }
  return "Fail";
}

// Everything a download needs, whoever asked for it (the Add-URL flow, "Download this again", the
// search pick).
struct download_request {
  data_pack video;
  std::int32_t stream = -1;  // index into video.formats
  std::string folder;
  std::string file_name;
  std::string title;        // the title box's text, for the list entry
  std::string length_text;  // the length label's caption, for the list entry
  std::string stream_line;  // the format line offered for the stream: what "the same stream" means
  // Whether the list entry was made already (a queued task makes it when it is queued).
  bool entry_made = false;

  std::string path() const { return folder + "/" + file_name; }
};

}  // namespace gf
