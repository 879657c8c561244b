// Conversions between the service's UTF-8 and the program's own byte strings.
#pragma once

#include <string>
#include <string_view>

namespace gf::platform {

// The program's byte strings are UTF-8 too, so "converting" means keeping valid UTF-8 sequences and
// replacing every byte that does not start or continue one by "?".
std::string to_local_text(std::string_view utf8);

// Letters A to Z in lower case; every other byte, UTF-8 included, as it is.
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace gf::platform
