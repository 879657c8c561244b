// Reading the help file's own descriptions: its contents page (.hhc, a nested list of sitemap objects)
// and its #SYSTEM record (title, contents page, first page). Plain text work on the bytes chmlib hands
// out; any input, however cut or hostile, gives a result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gf {

// One line of the help file's contents: what it is called, the page it opens (may be empty for a
// heading), and how deep in the nested lists it sits (0 for the outermost).
struct help_entry {
  std::string name;
  std::string local;
  int depth = 0;

  bool operator==(const help_entry&) const = default;
};

// The sitemap objects of a contents page in page order, names and pages with their HTML character
// references resolved.
std::vector<help_entry> read_help_contents(std::string_view page);

// What the #SYSTEM record names; empty texts for what it does not.
struct help_system {
  std::string contents_page;  // e.g. "toc.hhc"
  std::string first_page;     // e.g. "index.htm"
  std::string title;

  bool operator==(const help_system&) const = default;
};

help_system read_help_system(std::string_view record);

}  // namespace gf
