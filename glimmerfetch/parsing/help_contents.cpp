/*
 * Reads a compiled help's contents page and its system record. read_help_contents walks the page
 * from tag to tag with read_tag, which lower-cases tag and attribute names and resolves character
 * references in values; it tracks how deeply "ul" lists nest and turns each "text/sitemap"
 * object's first Name and Local params into an entry with that depth. read_help_system walks a
 * little-endian record of code, length and data entries and keeps codes 0, 2 and 3. A cut page or
 * record ends the walk with what was read so far.
 */
#include "glimmerfetch/parsing/help_contents.h"

#include <cstdint>
#include <optional>

#include "glimmerfetch/platform/text.h"

namespace gf {
namespace {

using platform::ascii_lower;
using platform::ascii_lowered;

// Deeper lists than this are not a contents page a person wrote; they count as this deep.
constexpr int depth_limit = 64;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

void append_utf8(std::string& out, std::uint32_t code) {
  // Zero, values past U+10FFFF and surrogate halves become U+FFFD, so the output stays valid UTF-8
  // with no NUL inside a name. Example: 0xE9 is below 0x800 and gives 0xC3 0xA9.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character references a help compiler writes: the five named ones and numeric ones.
std::string resolve_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A reference runs from '&' to the nearest ';' at most ten bytes on. Any other '&' is copied
    // as it stands, as is a name that resolves to nothing.
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (end == std::string_view::npos || end - i > 10) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::optional<std::uint32_t> code;
    if (name == "amp")
      code = '&';
    else if (name == "lt")
      code = '<';
    else if (name == "gt")
      code = '>';
    else if (name == "quot")
      code = '"';
    else if (name == "apos")
      code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      // "&#x41;" reads "41" in base 16 as 65 ('A'), and "&#65;" gives the same. "&#x;" has no
      // digits, so its bytes are copied.
      const bool hex = ascii_lower(name[1]) == 'x';
      std::uint32_t value = 0;
      bool digits = false;
      for (char c : name.substr(hex ? 2 : 1)) {
        int digit = -1;
        if (c >= '0' && c <= '9')
          digit = c - '0';
        else if (hex && ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f')
          digit = ascii_lower(c) - 'a' + 10;
        if (digit < 0) {
          digits = false;
          break;
        }
        digits = true;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Clamping keeps the value out of range, so append_utf8 writes U+FFFD, and 0x110000 * 16 +
        // 15 still fits in 32 bits.
        if (value > 0x10FFFF) value = 0x110000;  // stays out of range, never overflows
      }
      if (digits) code = value;
    }
    if (!code) {
      out += text[i];
      continue;
    }
    append_utf8(out, *code);
    // The loop's ++i then steps past the ';'.
    i = end;
  }
  return out;
}

struct tag {
  std::string name;                                             // lower case, "/ul" for an end tag
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case

  std::string attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return v;
    return {};
  }
};

// The tag starting at `text[at]` ('<'); `at` moves past its '>' (or to the end of a cut page).
tag read_tag(std::string_view text, std::size_t& at) {
  tag t;
  std::size_t i = at + 1;
  // The name stops at a '/' only after its first byte, so "</ul>" keeps "/ul" while "<br/>" gives
  // "br".
  const auto word_end = [&](std::size_t from) {
    while (from < text.size() && !is_blank(text[from]) && text[from] != '>' && text[from] != '=' &&
           !(text[from] == '/' && from > i))
      ++from;
    return from;
  };
  std::size_t end = word_end(i);
  t.name = ascii_lowered(text.substr(i, end - i));
  i = end;
  while (i < text.size() && text[i] != '>') {
    // Blanks and '/' between attributes are skipped, so a closing "/>" reads like '>'.
    if (is_blank(text[i]) || text[i] == '/') {
      ++i;
      continue;
    }
    end = i;
    while (end < text.size() && !is_blank(text[end]) && text[end] != '>' && text[end] != '=') ++end;
    std::string key = ascii_lowered(text.substr(i, end - i));
    i = end;
    while (i < text.size() && is_blank(text[i])) ++i;
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && is_blank(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        end = text.find(quote, i);
        if (end == std::string_view::npos) end = text.size();
        value = resolve_references(text.substr(i, end - i));
        // A quote that is never closed takes the rest of the page as the value and ends the tag.
        i = end < text.size() ? end + 1 : end;
      } else {
        end = i;
        while (end < text.size() && !is_blank(text[end]) && text[end] != '>') ++end;
        value = resolve_references(text.substr(i, end - i));
        i = end;
      }
    }
    if (key.empty()) {
      ++i;  // a stray '=' or quote: skip it rather than stop
      continue;
    }
    t.attributes.emplace_back(std::move(key), std::move(value));
  }
  // On a cut page `at` stays at the end, so the caller's next find('<') fails and the scan stops.
  at = i < text.size() ? i + 1 : i;
  return t;
}

}  // namespace

std::vector<help_entry> read_help_contents(std::string_view page) {
  std::vector<help_entry> entries;
  int lists = 0;
  std::optional<help_entry> open;  // the sitemap object being read
  std::size_t at = 0;
  while ((at = page.find('<', at)) != std::string_view::npos) {
    // A comment is skipped whole. One with no "-->" ends the scan.
    if (page.substr(at, 4) == "<!--") {
      const std::size_t end = page.find("-->", at + 4);
      at = end == std::string_view::npos ? page.size() : end + 3;
      continue;
    }
    const tag t = read_tag(page, at);
    if (t.name == "ul") {
      ++lists;
    } else if (t.name == "/ul") {
      // A stray end tag never takes the count below zero.
      if (lists > 0) --lists;
    } else if (t.name == "object") {
      if (ascii_lowered(t.attribute("type")) == "text/sitemap") {
        // A new sitemap object replaces any object still open, dropping it unsaved.
        open = help_entry{};
        // An object inside the outermost list has depth 0 and one inside a nested list has depth
        // 1. One found before any list also gets 0.
        open->depth = std::min(std::max(lists - 1, 0), depth_limit);
      }
    } else if (t.name == "param" && open) {
      const std::string key = ascii_lowered(t.attribute("name"));
      // Only the first Name and the first Local of an object count.
      if (key == "name" && open->name.empty())
        open->name = t.attribute("value");
      else if (key == "local" && open->local.empty())
        open->local = t.attribute("value");
    } else if (t.name == "/object" && open) {
      // Objects with neither a name nor a target are dropped.
      if (!open->name.empty() || !open->local.empty()) entries.push_back(std::move(*open));
      open.reset();
    }
  }
  // An object still open when the page ends counts as closed there.
  if (open && (!open->name.empty() || !open->local.empty())) entries.push_back(std::move(*open));
  return entries;
}

help_system read_help_system(std::string_view record) {
  help_system system;
  // A version word, then entries of a 16-bit code, a 16-bit length and that many bytes (little endian).
  std::size_t at = 4;
  // Each entry needs its four header bytes. For example, 03 00 05 00 then "Help\0" gives code 3,
  // length 5 and the title "Help".
  while (at + 4 <= record.size()) {
    const auto byte = [&](std::size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(record[i]));
    };
    const unsigned code = byte(at) | (byte(at + 1) << 8);
    const std::size_t length = byte(at + 2) | (byte(at + 3) << 8);
    at += 4;
    // A length past the record's end stops the walk and keeps the earlier fields. Codes other than
    // 0, 2 and 3 are skipped by their length.
    if (length > record.size() - at) break;
    std::string_view data = record.substr(at, length);
    data = data.substr(0, data.find('\0'));
    if (code == 0)
      system.contents_page = data;
    else if (code == 2)
      system.first_page = data;
    else if (code == 3)
      system.title = data;
    at += length;
  }
  return system;
}

}  // namespace gf
