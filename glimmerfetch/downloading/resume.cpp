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
constexpr std::string_view ranged_first_line = "GlimmerFetch resume 2";
// A record is a few short lines and its ranges; anything larger is not one of ours. Ranges that a
// stopped split leaves are a few per connection, so this holds thousands.
constexpr std::size_t largest_record = 256 * 1024;

// Cuts the next line (without its LF) off the front of `text`; false at the end of the text.
bool next_line(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return false;  // every line of a record ends with LF
  line = text.substr(0, lf);
  text.remove_prefix(lf + 1);
  return true;
}

// A whole line of decimal digits (and an optional minus sign) as a number.
bool number_line(std::string_view text, std::int64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "<first> <end>"
bool range_line(std::string_view text, byte_range& range) {
  const std::size_t space = text.find(' ');
  return space != std::string_view::npos && number_line(text.substr(0, space), range.first) &&
         number_line(text.substr(space + 1), range.end);
}

std::optional<range_list> parse_ranges(std::string_view& text, std::int64_t total) {
  std::string_view line;
  std::int64_t count = 0;
  if (!next_line(text, line) || !number_line(line, count) || count < 0 ||
      static_cast<std::uint64_t>(count) > text.size() / 4)  // each range takes at least "0 1\n"
    return std::nullopt;
  range_list ranges(static_cast<std::size_t>(count));
  for (byte_range& r : ranges)
    if (!next_line(text, line) || !range_line(line, r)) return std::nullopt;
  if (!ranges_fit(ranges, total)) return std::nullopt;
  return ranges;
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
  std::string text = std::string(record.in ? ranged_first_line : first_line) + "\n" + one_line(record.video_id) +
                     "\n" + one_line(record.stream_line) + "\n" + std::to_string(record.total) + "\n";
  if (record.in) {
    text += std::to_string(record.in->size()) + "\n";
    for (const byte_range& r : *record.in) text += std::to_string(r.first) + " " + std::to_string(r.end) + "\n";
  }
  return text;
}

std::optional<resume_record> parse_resume_record(std::string_view text) {
  if (text.size() > largest_record) return std::nullopt;
  std::string_view head, id, stream, total;
  if (!next_line(text, head) || (head != first_line && head != ranged_first_line) || !next_line(text, id) ||
      !next_line(text, stream) || !next_line(text, total) || id.empty())
    return std::nullopt;
  resume_record record;
  if (!number_line(total, record.total) || record.total < 1) return std::nullopt;
  if (head == ranged_first_line && !(record.in = parse_ranges(text, record.total))) return std::nullopt;
  if (!text.empty()) return std::nullopt;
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

range_list bytes_in(const std::string& path, const resume_record& record) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path + std::string(part_suffix), ec);
  if (ec || size > static_cast<std::uintmax_t>(record.total)) return {};
  const auto length = static_cast<std::int64_t>(size);
  if (!record.in) {
    if (length < 1 || length >= record.total) return {};
    return {{0, length}};
  }
  const range_list& in = *record.in;
  if (!ranges_fit(in, record.total) || (!in.empty() && in.back().end > length)) return {};
  return joined(in);
}

void remove_resume_record(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path + std::string(resume_suffix), ec);
}

}  // namespace gf
