#include "glimmerfetch/parsing/Parser.h"

#include <algorithm>
#include <climits>

#include "glimmerfetch/platform/text.h"

namespace gf {
namespace {

// The value at `from` up to the first of `stops` or the end of the text.
std::string_view value_at(std::string_view text, std::size_t from, std::string_view stops) {
  if (from >= text.size()) return {};
  const std::string_view rest = text.substr(from);
  return rest.substr(0, rest.find_first_of(stops));
}

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Decimal conversion the service's numbers get: leading white space, an optional sign, then digits up
// to the first other byte; no digits give 0. Saturates instead of overflowing.
std::int32_t to_int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX + std::int64_t{1};
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<std::int32_t>(value);
}

int hex_half(char c) {
  // Bytes from 128 up are negative as signed bytes and so take the digit branch, like the letters'
  // case folding this keeps every byte acceptable.
  const int v = static_cast<signed char>(c);
  return v < 'A' ? v - '0' : (v & ~0x20) - 55;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hex_value(char c) {
  return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10;
}

bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_video_id(std::string_view text) {
  return text.size() == 11 && std::all_of(text.begin(), text.end(), is_id_char);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (platform::ascii_lower(text[i]) != prefix[i]) return false;
  return true;
}

// The identifier of youtu.be/ID or of a youtube.com host's /shorts/ID, /embed/ID, /live/ID or /v/ID;
// empty when the text is none of these. Only a well-formed identifier counts, so a mistyped address
// gets its message instead of a request.
std::string_view path_form_id(std::string_view text) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (starts_with_ignoring_case(text, scheme)) {
      text.remove_prefix(scheme.size());
      break;
    }
  }
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {};
  std::string host = platform::ascii_lowered(text.substr(0, slash));
  if (const std::size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
  std::string_view path = text.substr(slash);

  std::string_view rest;
  if (host == "youtu.be" || host == "www.youtu.be") {
    rest = path.substr(1);
  } else if (host == "youtube.com" || (host.size() > 12 && host.ends_with(".youtube.com"))) {
    for (std::string_view form : {"/shorts/", "/embed/", "/live/", "/v/"}) {
      if (path.starts_with(form)) {
        rest = path.substr(form.size());
        break;
      }
    }
  }
  const std::string_view id = rest.substr(0, rest.find_first_of("?&#/"));
  return is_video_id(id) ? id : std::string_view();
}

}  // namespace

std::string trim_entered(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Parser::extract_video_id(const std::string& entered) {
  const std::string_view text = entered;
  std::size_t start = std::string_view::npos;
  if (const std::size_t at = text.find("/watch?v="); at != std::string_view::npos) {
    start = at + 9;
  } else if (const std::size_t v = text.find("v="); v != std::string_view::npos) {
    start = v + 2;
  }
  std::string id;
  if (start != std::string_view::npos) {
    id = std::string(value_at(text, start, "&"));
  } else if (const std::string_view path_id = path_form_id(text); !path_id.empty()) {
    id = std::string(path_id);
  } else {
    // The Add-URL box asks for an address or an identifier, so a bare identifier counts too.
    std::size_t first = 0, last = text.size();
    while (first < last && is_space(text[first])) ++first;
    while (last > first && is_space(text[last - 1])) --last;
    const std::string_view bare = text.substr(first, last - first);
    if (bare.size() != 11) return std::string(bad_id);
    for (char c : bare)
      if (!is_id_char(c)) return std::string(bad_id);
    id = std::string(bare);
  }
  video_id = id;
  page_address = entered;
  return id;
}

void percent_decode(std::string& dest, const std::string& source) {
  std::string out;
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '%') {
      out += source[i];
    } else if (i + 2 < source.size()) {
      const int value = 16 * hex_half(source[i + 1]) + hex_half(source[i + 2]);
      out += static_cast<char>(static_cast<unsigned char>(value & 0xFF));
      i += 2;
    }
    // A "%" with fewer than two bytes after it is dropped; the bytes after it are copied.
  }
  dest = std::move(out);
}

bool percent_decode_all(std::string& text) {
  for (int pass = 0; pass < decode_pass_limit && text.find('%') != std::string::npos; ++pass)
    percent_decode(text, text);
  return text.find('%') == std::string::npos;
}

int Parser::parse_video_info(data_pack& pack) const {
  const std::string_view full = answer_text;
  const std::size_t status_at = full.find("status=");
  if (status_at == std::string_view::npos) return parse_no_status;

  if (value_at(full, status_at + 7, "&") == "fail") {
    const std::size_t code_at = full.find("errorcode=");
    if (code_at == std::string_view::npos) return -1;
    const std::int32_t code = to_int(value_at(full, code_at + 10, "&"));
    return code > 0 ? -code : -1;
  }

  pack.video_id = video_id;
  pack.page_address = page_address;

  // Streams: each is "url=" ... "type=" media type [";+codecs=" quoted list], found by key, in order.
  std::string_view rest = full;
  for (std::size_t t = rest.find("type="); t != std::string_view::npos; t = rest.find("type=")) {
    const std::size_t u = rest.substr(0, t).find("url=");
    if (u == std::string_view::npos) return parse_bad_streams;  // a type with no address
    const std::string_view address = rest.substr(u + 4, t + 5 - (u + 4));
    const std::string_view type = value_at(rest, t + 5, "&;");
    internal_data& f = pack.current_format;
    f.type = std::string(type);
    f.url = std::string(address).append(type);

    const std::size_t type_end = t + 5 + type.size();
    rest = type_end < rest.size() ? rest.substr(type_end + 1) : std::string_view{};
    if (!rest.empty() && rest.front() == '+') {
      if (rest.substr(0, 8) != "+codecs=") return parse_bad_streams;
      rest.remove_prefix(8);
      const std::string_view codecs = value_at(rest, 0, "&");
      f.codecs = std::string(codecs);
      rest.remove_prefix(codecs.size());
    } else {
      f.codecs = std::string(no_codec_format);
    }
    pack.formats.push_back(f);
  }

  const std::size_t list_at = full.find("fmt_list=");
  if (list_at == std::string_view::npos) return parse_bad_streams;
  std::string_view list;
  if (const std::size_t amp = full.find('&', list_at + 9); amp != std::string_view::npos)
    list = full.substr(list_at + 9, amp - (list_at + 9));
  std::vector<std::string_view> items;
  for (std::size_t from = 0;;) {
    const std::size_t comma = list.find(',', from);
    items.push_back(list.substr(from, comma == std::string_view::npos ? list.npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (items.size() != pack.formats.size()) return parse_bad_streams;
  for (std::size_t i = 0; i < items.size(); ++i) pack.formats[i].resolution = std::string(items[i]);

  if (const std::size_t at = full.find("length_seconds="); at != std::string_view::npos)
    pack.length_seconds = to_int(value_at(full, at + 15, "&"));

  if (const std::size_t at = full.find("title="); at != std::string_view::npos) {
    // Cut at the record's capacity; a cut inside a UTF-8 sequence is marked later by the display
    // conversion.
    pack.title = std::string(value_at(full, at + 6, "&").substr(0, data_pack::title_capacity));
    pack.title_length = static_cast<std::int32_t>(pack.title.size());
  }
  return parse_ok;
}

void finish_video_info(data_pack& pack) {
  const std::size_t n = std::min<std::size_t>(
      pack.title.size(), pack.title_length > 0 ? static_cast<std::size_t>(pack.title_length) : 0);
  for (std::size_t i = 0; i < n; ++i)
    if (pack.title[i] == '+') pack.title[i] = ' ';

  for (internal_data& f : pack.formats) {
    for (char& c : f.type) {
      if (c == '/')
        c = ':';
      else if (c == '+')
        c = ' ';
    }
    if (f.codecs != no_codec_format)
      f.codecs = f.codecs.size() >= 2 ? f.codecs.substr(1, f.codecs.size() - 2) : std::string();
    if (const std::size_t a = f.resolution.find('/'); a != std::string::npos) {
      const std::size_t b = f.resolution.find('/', a + 1);
      f.resolution = f.resolution.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    }
  }
}

std::string url_form_decode(std::string_view text, std::string& decoded) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (i + 2 >= text.size()) {
      return "Error decoding URL style (%XX) encoded string at position " + std::to_string(i + 1);
    } else if (!is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2])) {
      return "Invalid URL encoded character (" + std::string(text.substr(i, 3)) + ") at position " +
             std::to_string(i + 1);
    } else {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    }
  }
  decoded = std::move(out);
  return {};
}

results_outcome ParserSearch::parse_results(const char* page, std::int32_t size) {
  std::string_view p;
  if (page != nullptr && size > 0) {
    p = std::string_view(page, static_cast<std::size_t>(size));
    p = p.substr(0, p.find('\0'));  // a NUL ends the page text
  }

  constexpr std::string_view heading_marker = "<h3><a href=\"/watch?";
  constexpr std::string_view link_marker = "<a href=\"/watch?";
  std::string_view marker;
  std::size_t distance = 0;
  if (p.find(heading_marker) != std::string_view::npos) {
    marker = heading_marker;
    distance = heading_marker.size() + 2;
  } else if (p.find(link_marker) != std::string_view::npos) {
    marker = link_marker;
    distance = link_marker.size() + 2;
  } else {
    return {-1, {}};
  }

  std::vector<std::pair<std::string, std::string>> found;
  for (std::size_t m = p.find(marker); m != std::string_view::npos; m = p.find(marker)) {
    // A page cut inside the identifier or before its title ends the scan with what was found so far.
    if (m + distance + 12 > p.size()) break;
    std::string id(p.substr(m + distance, 11));
    p.remove_prefix(m + distance + 12);
    const std::size_t at = p.find("title=\"");
    if (at == std::string_view::npos) break;
    const std::size_t close = p.find('"', at + 7);
    if (close == std::string_view::npos) break;
    const std::string_view title = p.substr(at + 7, close - (at + 7));
    if (!title.empty()) {
      std::string decoded;
      std::string error = url_form_decode(title, decoded);
      if (!error.empty()) return {static_cast<int>(results.size()), std::move(error)};
      found.emplace_back(std::move(id), std::move(decoded));
    }
    p.remove_prefix(close);
  }
  results.insert(results.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  return {static_cast<int>(results.size()), {}};
}

std::string safe_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  if (out == "." || out == "..") out.assign(out.size(), '_');
  return out;
}

namespace {

// The longest prefix of `text` of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Step back over continuation bytes to the start of the character that would be split; a character
  // has at most three of them, and bytes that are not UTF-8 are cut where they stand.
  auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  std::size_t cut = limit;
  while (cut > 0 && limit - cut < 3 && continues(cut)) --cut;
  return text.substr(0, continues(cut) ? limit : cut);
}

}  // namespace

std::string proposed_file_name(std::string_view title, std::string_view extension) {
  const std::string name = safe_file_name(title);
  const std::string tail = "." + safe_file_name(extension);
  if (tail.size() >= file_name_capacity) return std::string(utf8_prefix(tail, file_name_capacity));
  return std::string(utf8_prefix(name, file_name_capacity - tail.size())) + tail;
}

}  // namespace gf
