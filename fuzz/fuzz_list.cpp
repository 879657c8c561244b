// Feeds arbitrary bytes to the list file reader, renders the log page from the result, and writes the
// list back and reads it again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "glimmerfetch/tasks/List_make.h"

namespace {

// A field as the list file keeps it: a line break becomes a space.
std::string one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// Entries as the list file keeps them, in a fixed order.
std::map<std::string, std::string> kept(const gf::ListMake& list) {
  std::map<std::string, std::string> out;
  list.for_each_entry([&](const gf::ListMake::_& e) {
    out[one_line(e.video_id)] =
        one_line(e.title) + '\n' + (e.done ? "done" : "fail") + '\n' + one_line(e.bytes);
  });
  return out;
}

std::size_t markup(const std::string& page) {
  return static_cast<std::size_t>(
      std::count_if(page.begin(), page.end(), [](char c) { return c == '<' || c == '>' || c == '"'; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  gf::ListMake list;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (list.load_list(in) != 1) std::abort();

  // The texts read go into a log page; escaped, they add no markup of their own, so the page has as
  // many markup characters as one made with empty texts.
  gf::ListMake page;
  gf::ListMake blank;
  list.for_each_entry([&](const gf::ListMake::_& e) {
    page.add_entry(e.video_id);
    page.set_file(e.video_id, e.title, e.bytes);
    page.set_length_text(e.video_id, e.title);
    page.set_bytes(e.video_id, e.bytes);
    blank.add_entry(e.video_id);
  });
  if (markup(page.render_log()) != markup(blank.render_log())) std::abort();

  // What the program writes must read back to the same entries, whatever it read first.
  gf::ListMake back;
  std::istringstream saved(list.list_text(INT32_MAX));
  if (back.load_list(saved) != 1 || kept(back) != kept(list)) std::abort();
  return 0;
}
