// Feeds arbitrary bytes to the help file's contents-page reader and to its #SYSTEM record reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "glimmerfetch/parsing/help_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const gf::help_entry& e : gf::read_help_contents(bytes)) {
    // Every entry names something, and nesting never goes deeper than the page has lists.
    if ((e.name.empty() && e.local.empty()) || e.depth < 0 || static_cast<std::size_t>(e.depth) > size) std::abort();
  }
  const gf::help_system system = gf::read_help_system(bytes);
  if (system.title.size() + system.contents_page.size() + system.first_page.size() > size) std::abort();
  return 0;
}
