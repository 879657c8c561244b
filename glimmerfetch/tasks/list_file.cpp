// The list file: one line per entry, "identifier/title/done-or-fail/size text", ending in a line feed.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "glimmerfetch/platform/files.h"
#include "glimmerfetch/platform/text.h"
#include "glimmerfetch/tasks/List_make.h"

namespace gf {
namespace {

struct list_line {
  std::string_view video_id, title, state, bytes;
};

// Nothing in a line is escaped, and only a title can hold "/": the identifier ends at the first "/" and
// the state and size text are the last two fields, so a title keeps its slashes. A line with fewer than
// three "/" is cut field by field, each missing "/" leaving the whole rest to the field being cut and
// to every later one.
list_line split_line(std::string_view line) {
  const auto first = line.find('/');
  if (first == std::string_view::npos) return {line, line, line, line};
  const std::string_view id = line.substr(0, first);
  const std::string_view rest = line.substr(first + 1);
  const auto last = rest.rfind('/');
  if (last == std::string_view::npos) return {id, rest, rest, rest};
  const auto middle = rest.rfind('/', last == 0 ? std::string_view::npos : last - 1);
  if (last == 0 || middle == std::string_view::npos) {
    // One "/" in the rest: title, then a state that runs to the end of the line.
    const std::string_view tail = rest.substr(last + 1);
    return {id, rest.substr(0, last), tail, tail};
  }
  return {id, rest.substr(0, middle), rest.substr(middle + 1, last - middle - 1), rest.substr(last + 1)};
}

// Titles come from the service and identifiers from what the user typed: a line break in either would
// end the line early and let the rest read back as an entry of its own.
void append_field(std::string& text, std::string_view field) {
  for (const char c : field) text += c == '\n' || c == '\r' ? ' ' : c;
}

}  // namespace

int32_t ListMake::load_list(std::istream& in) {
  // Read a block at a time, each entry made in place: a list of thousands is read at every start.
  std::string block(16 * 1024, '\0'), carry;
  // Called with guard_ held, taken once per block rather than once per line.
  const auto take = [&](std::string_view line) {
    if (line.size() <= 1) return;  // blank lines and stray bytes
    const list_line f = split_line(line);
    _& entry = entries.emplace_back();
    entry.video_id = f.video_id;
    entry.title = platform::to_local_text(f.title);
    entry.done = f.state == "done";
    entry.bytes = f.bytes;
    index_last_locked();
  };
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    std::string_view text(block.data(), static_cast<std::size_t>(in.gcount()));
    const std::lock_guard lock(guard_);
    for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
      if (carry.empty()) {
        take(text.substr(0, end));
      } else {
        carry.append(text.substr(0, end));
        take(carry);
        carry.clear();
      }
      text.remove_prefix(end + 1);
    }
    carry.append(text);
  }
  {
    const std::lock_guard lock(guard_);
    take(carry);  // a last line with no line feed
  }
  return in.bad() ? 0 : 1;
}

int32_t ListMake::load_list(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    // Leave an empty list behind for next time; a file that exists but cannot be read is left alone,
    // now and by every later save.
    if (std::FILE* f = std::fopen(path.c_str(), "wbx"))
      std::fclose(f);
    else if (errno == EEXIST)
      keep_list_file_.store(true);
    return 0;
  }
  const int32_t read = load_list(in);
  if (read == 0) keep_list_file_.store(true);
  return read;
}

void ListMake::take_over(ListMake& other) {
  const std::scoped_lock lock(guard_, other.guard_);
  // Swapping the lists keeps the index's iterators valid: they now point into this list.
  entries.swap(other.entries);
  std::swap(by_id_, other.by_id_);
  keep_list_file_.store(other.keep_list_file_.load());
}

std::string ListMake::list_text(int32_t limit) const {
  std::string text;
  if (limit <= 0) return text;
  const std::lock_guard lock(guard_);
  // The newest entries are the ones worth keeping.
  auto from = entries.begin();
  if (entries.size() > static_cast<std::size_t>(limit))
    std::advance(from, entries.size() - static_cast<std::size_t>(limit));
  for (auto it = from; it != entries.end(); ++it) {
    const _& e = *it;
    append_field(text, e.video_id);
    text += '/';
    append_field(text, platform::to_local_text(e.title));  // the file holds UTF-8 whatever the title was
    text += e.done ? "/done/" : "/fail/";
    append_field(text, e.bytes);
    text += '\n';
  }
  return text;
}

int32_t ListMake::save_list(const std::string& path, int32_t limit) const {
  if (keep_list_file_.load()) return 0;
  const std::lock_guard lock(file_guard_);
  return platform::write_file_atomically(path, list_text(limit)) ? 1 : 0;
}

}  // namespace gf
