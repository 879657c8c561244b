// The video information answer as it arrives: percent-decoded as the retrieval does (an answer that
// still holds a "%" after the pass limit is a bad one), then parsed and, on success, finished. Checks the
// record's promises besides memory safety.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "glimmerfetch/parsing/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gf::Parser parser;
  parser.answer_text.assign(reinterpret_cast<const char*>(data), size);
  parser.extract_video_id(parser.answer_text);
  const bool decoded = gf::percent_decode_all(parser.answer_text);
  if (decoded != (parser.answer_text.find('%') == std::string::npos)) std::abort();
  if (!decoded) return 0;

  gf::data_pack pack;
  const int result = parser.parse_video_info(pack);
  if (result > 0) std::abort();
  if (result == gf::parse_ok) {
    if (pack.title.size() > gf::data_pack::title_capacity) std::abort();
    if (static_cast<std::size_t>(pack.title_length) != pack.title.size()) std::abort();
    gf::finish_video_info(pack);
  }
  return 0;
}
