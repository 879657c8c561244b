// What lets a later attempt continue an interrupted download: the partial file "<name>.part" and, beside
// it, "<name>.part.resume" saying which video, stream and total the partial file belongs to and, when
// several connections wrote it, which of its byte ranges are in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "glimmerfetch/downloading/byte_ranges.h"

namespace gf {

inline constexpr std::string_view part_suffix = ".part";
inline constexpr std::string_view resume_suffix = ".part.resume";

struct resume_record {
  std::string video_id;
  std::string stream_line;  // the format line of the stream, as the format selection offered it
  std::int64_t total = 0;   // bytes announced by the size request
  // The ranges of the partial file that hold the stream. Without them the file's length is what is in,
  // as one connection writes it from the front.
  std::optional<range_list> in{};
};

// The record's text: a first line naming the format, then one line per field:
//   GlimmerFetch resume 1          GlimmerFetch resume 2
//   <video id>                     <video id>
//   <stream line>                  <stream line>
//   <total>                        <total>
//                                  <count of ranges>
//                                  <first> <end>        one line per range in, [first, end)
// The second form is written when the record has ranges.
std::string resume_record_text(const resume_record& record);
// Nothing when `text` is not a record this program wrote (a damaged file is simply not resumed), also
// when its ranges are not sorted, overlap or reach past the total.
std::optional<resume_record> parse_resume_record(std::string_view text);

// Reads and writes the record of the download to `path` (the chosen name, without ".part").
std::optional<resume_record> read_resume_record(const std::string& path);
bool write_resume_record(const std::string& path, const resume_record& record);
void remove_resume_record(const std::string& path);

// The bytes of the stream that "<path>.part" holds according to `record` (which must be the one that
// belongs to this stream): its ranges, or the file's length when it has none. Empty, so that the
// download starts over, when the file does not match: missing, longer than the total, shorter than
// a range says, or as long as the total without ranges that say it is whole.
range_list bytes_in(const std::string& path, const resume_record& record);

}  // namespace gf
