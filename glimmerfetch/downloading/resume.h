// What lets a later attempt continue an interrupted download: the partial file "<name>.part" and, beside
// it, "<name>.part.resume" saying which video, stream and total the partial file belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gf {

inline constexpr std::string_view part_suffix = ".part";
inline constexpr std::string_view resume_suffix = ".part.resume";

struct resume_record {
  std::string video_id;
  std::string stream_line;  // the format line of the stream, as the format selection offered it
  std::int64_t total = 0;   // bytes announced by the size request
};

// The record's text: a first line naming the format, then one line per field.
std::string resume_record_text(const resume_record& record);
// Nothing when `text` is not a record this program wrote (a damaged file is simply not resumed).
std::optional<resume_record> parse_resume_record(std::string_view text);

// Reads and writes the record of the download to `path` (the chosen name, without ".part").
std::optional<resume_record> read_resume_record(const std::string& path);
bool write_resume_record(const std::string& path, const resume_record& record);
void remove_resume_record(const std::string& path);

}  // namespace gf
