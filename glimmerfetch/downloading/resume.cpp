#include "glimmerfetch/downloading/resume.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "glimmerfetch/platform/files.h"

namespace gf {
namespace {

constexpr std::string_view first_line = "GlimmerFetch resume 1";
// A record is a few short lines; anything larger is not one of ours.
constexpr std::size_t largest_record = 64 * 1024;

// Cuts the next line (without its LF) off the front of `text`; false at the end of the text.
bool next_line(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return false;  // every line of a record ends with LF
  line = text.substr(0, lf);
  text.remove_prefix(lf + 1);
  return true;
}

// A field never holds the line break that ends it.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\n') c = ' ';
  return out;
}

}  // namespace

std::string resume_record_text(const resume_record& record) {
  return std::string(first_line) + "\n" + one_line(record.video_id) + "\n" + one_line(record.stream_line) +
         "\n" + std::to_string(record.total) + "\n";
}

std::optional<resume_record> parse_resume_record(std::string_view text) {
  if (text.size() > largest_record) return std::nullopt;
  std::string_view head, id, stream, total;
  if (!next_line(text, head) || head != first_line || !next_line(text, id) || !next_line(text, stream) ||
      !next_line(text, total) || !text.empty() || id.empty() || total.empty())
    return std::nullopt;
  resume_record record;
  const auto [end, ec] = std::from_chars(total.data(), total.data() + total.size(), record.total);
  if (ec != std::errc() || end != total.data() + total.size() || record.total < 1) return std::nullopt;
  record.video_id = id;
  record.stream_line = stream;
  return record;
}

std::optional<resume_record> read_resume_record(const std::string& path) {
  std::ifstream in(path + std::string(resume_suffix), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (text.size() <= largest_record && in.read(buffer, sizeof buffer).gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  return parse_resume_record(text);
}

bool write_resume_record(const std::string& path, const resume_record& record) {
  return platform::write_file_atomically(path + std::string(resume_suffix), resume_record_text(record));
}

void remove_resume_record(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path + std::string(resume_suffix), ec);
}

}  // namespace gf
