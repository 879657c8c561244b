// Any bytes as a resume record beside a partial file. Besides memory safety: a record that reads, once
// written again, must read back to the same fields and rewrite to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "glimmerfetch/downloading/resume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = gf::parse_resume_record(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  if (record->total < 1) std::abort();
  const std::string text = gf::resume_record_text(*record);
  const auto back = gf::parse_resume_record(text);
  if (!back || back->video_id != record->video_id || back->stream_line != record->stream_line ||
      back->total != record->total || gf::resume_record_text(*back) != text)
    std::abort();
  return 0;
}
