// What a task is to the rest of the program: its identity, its figures while it runs, how it ended, and
// the request that starts it.
#pragma once

#include <cstdint>
#include <string>

#include "glimmerfetch/parsing/Parser.h"

namespace gf {

// One task from its start to its list entry: the index it was given when it started. Its grid row, its
// record in task_records, its running transfer in row_handle_map and its SN text (id + 1) all hang off
// this one number; the window looks up the row itself whenever it needs one.
using task_id = std::int32_t;

// How far a running task is. `percent` counts the whole file, so a resumed task starts where it left off.
struct task_figures {
  std::int32_t percent = 0;
  std::int64_t done = 0;   // bytes of the stream in the file
  std::int64_t total = 0;  // bytes announced by the size request
  std::int64_t speed = 0;  // bytes per second, averaged over the last few seconds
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
  // Bytes of an earlier attempt's .part that this request may keep; start_download works it out.
  std::int64_t resume_offset = 0;

  std::string path() const { return folder + "/" + file_name; }
};

}  // namespace gf
