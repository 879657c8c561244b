// The texts a task shows: its size, the video's length and the line offered for each stream.
#pragma once

#include <cstdint>
#include <string>

namespace gf {

// "1024 Bytes", "1.51 KB", "2.90 MB": the two leading digits of the remainder, not a decimal fraction,
// because that is how sizes have always been shown in the grid and the list file.
std::string size_text(std::int32_t size);

// "Time: 59 Seconds", "Time: 2.5 Minutes" (minutes "." seconds, no leading zero).
std::string length_line(std::int32_t length_seconds);

// "video:webm , vp8.0,+vorbis , 1280x720", or without the codecs part when there are none.
std::string choice_line(const std::string& type, const std::string& codecs, const std::string& resolution);

}  // namespace gf
