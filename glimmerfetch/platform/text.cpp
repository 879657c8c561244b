#include "glimmerfetch/platform/text.h"

#include <cstdint>
#include <cstring>

namespace gf::platform {
namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
std::size_t sequence_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

}  // namespace

std::string to_local_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Valid text is copied a run at a time: a list of thousands of titles is read at every start.
  std::size_t run = 0, at = 0;
  while (at < utf8.size()) {
    // Most titles are mostly ASCII: skip such bytes eight at a time.
    while (utf8.size() - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, utf8.data() + at, 8);
      if (word & 0x8080808080808080u) break;
      at += 8;
    }
    // Then the ASCII bytes before the next other one, without a round of the outer loop each.
    while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80) ++at;
    if (at == utf8.size()) break;
    const std::size_t len = sequence_length(utf8.substr(at));
    if (len == 0) {
      out.append(utf8.substr(run, at - run));
      out += '?';
      run = ++at;
    } else {
      at += len;
    }
  }
  out.append(utf8.substr(run));
  return out;
}

}  // namespace gf::platform
