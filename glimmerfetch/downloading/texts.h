// The texts a task shows: its size, the video's length and the line offered for each stream.
#pragma once

#include <cstdint>
#include <string>

#include "glimmerfetch/downloading/task.h"

namespace gf {

// "1024 Bytes", "1.51 KB", "2.90 MB", "4608.10 MB" (no unit above MB): the two leading digits of the
// remainder, not a decimal fraction, because that is how sizes have always been shown in the grid and
// the list file.
std::string size_text(std::int64_t size);

// "Time: 59 Seconds", "Time: 2.5 Minutes" (minutes "." seconds, no leading zero).
std::string length_line(std::int32_t length_seconds);

// "video:webm , vp8.0,+vorbis , 1280x720", or without the codecs part when there are none.
std::string choice_line(const std::string& type, const std::string& codecs, const std::string& resolution);

// What a running task's row tells beyond its cells: "12.3 MB of 45.0 MB, 2.1 MB/s, 0:16 left" (KB below
// one megabyte; the time left as m:ss or h:mm:ss, "--:--" while there is no speed to go by).
std::string progress_text(const task_figures& figures);

// What a row waiting to retry tells: "Broken off at 37 %; try 2 of 4 in 0:08".
std::string retry_description(const task_figures& figures);

}  // namespace gf
