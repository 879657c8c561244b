#include "tools/standin/catalogue.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

namespace standin {
namespace {

// Empty text is rejected here, so callers need no separate length check before treating a
// substring as a number.
bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Every generated video offers these three streams; their addresses differ only in the itag, and
// the body served there does not depend on it.
std::vector<stream> demo_streams() {
  return {{43, "video/webm", "vp8.0, vorbis", "640x360"},
          {18, "video/mp4", "avc1.42001E, mp4a.40.2", "640x360"},
          {5, "video/x-flv", "", "320x240"}};
}

// Matching is on the exact extension text, so ".WEBM" is no media file; a folder file gets just
// this one stream.
std::optional<stream> stream_for_extension(const std::string& ext) {
  if (ext == ".webm") return stream{43, "video/webm", "vp8.0, vorbis", "640x360"};
  if (ext == ".mp4") return stream{18, "video/mp4", "avc1.42001E, mp4a.40.2", "640x360"};
  if (ext == ".flv") return stream{5, "video/x-flv", "", "320x240"};
  if (ext == ".3gp") return stream{17, "video/3gpp", "mp4v.20.3, mp4a.40.2", "176x144"};
  return std::nullopt;
}

video generated(const std::string& id, std::int64_t size) {
  video v;
  v.id = id;
  // The title carries the size, e.g. 1048576 gives "Generated clip of 1048576 bytes"; no file is
  // set, so the stream body comes from the pattern.
  v.title = "Generated clip of " + std::to_string(size) + " bytes";
  v.length_seconds = 125;
  v.streams = demo_streams();
  v.size = size;
  return v;
}

// "<m>:<ss>" as seconds, or -1 when the text is no such length.
std::int32_t parse_length(const std::string& text) {
  const std::size_t colon = text.find(':');
  // The colon must leave 1 to 4 minute characters before it and exactly two after: "3:07" gives
  // 187 and "1234:59" gives 74099, while "3:7", "12345:00" and "3:60" give -1.
  if (colon == std::string::npos || colon == 0 || colon > 4 || text.size() - colon != 3) return -1;
  const std::string minutes = text.substr(0, colon), seconds = text.substr(colon + 1);
  if (!all_digits(minutes) || !all_digits(seconds) || std::stoi(seconds) > 59) return -1;
  return std::stoi(minutes) * 60 + std::stoi(seconds);
}

struct title_line {
  std::string title;
  std::int32_t length_seconds = -1;
};

// "titles.txt" of a media folder: "<id> [<m>:<ss>] <title>" per line, so that the demo's videos look
// like real ones. Lines that do not fit are skipped.
std::map<std::string, title_line> read_titles(const std::filesystem::path& file) {
  std::map<std::string, title_line> titles;
  // A missing or unreadable file gives an empty map, so the folder's videos keep their defaults.
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Strips the carriage return of CRLF line ends so that it does not end up in the title.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t id_end = line.find_first_of(" \t");
    // The id must be exactly 11 characters followed by a space or tab; a line without any
    // whitespace gives npos and is skipped as well.
    if (id_end != 11) continue;
    title_line entry;
    std::size_t start = line.find_first_not_of(" \t", id_end);
    if (start == std::string::npos) continue;
    const std::size_t token_end = line.find_first_of(" \t", start);
    // The second word is tried as a length only when something follows it, so "<id> 3:07" alone
    // keeps "3:07" as its title; a word that is no length stays part of the title.
    if (token_end != std::string::npos) {
      entry.length_seconds = parse_length(line.substr(start, token_end - start));
      if (entry.length_seconds >= 0) start = line.find_first_not_of(" \t", token_end);
    }
    // After a valid length only blanks may remain, which leaves no title and drops the line.
    if (start == std::string::npos) continue;
    entry.title = line.substr(start);
    // A later line for the same id replaces an earlier one.
    titles[line.substr(0, 11)] = entry;
  }
  return titles;
}

std::vector<video> folder_videos(const std::string& folder) {
  std::vector<video> found;
  std::error_code ec;
  const auto titles = read_titles(std::filesystem::path(folder) / "titles.txt");
  // With the error code, a missing or unreadable folder yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto path = entry.path();
    const std::string id = path.stem().string();
    const auto s = stream_for_extension(path.extension().string());
    // titles.txt itself fails both the stem and the extension test, so it is never listed.
    if (id.size() != 11 || !s || !entry.is_regular_file(ec)) continue;
    video v;
    v.id = id;
    // Without a line in titles.txt, the id serves as the title and the length is 60 seconds.
    v.title = id;
    v.length_seconds = 60;
    if (const auto named = titles.find(id); named != titles.end()) {
      v.title = named->second.title;
      if (named->second.length_seconds >= 0) v.length_seconds = named->second.length_seconds;
    }
    v.streams = {*s};
    v.size = static_cast<std::int64_t>(entry.file_size(ec));
    v.file = path.string();
    found.push_back(v);
  }
  // Directory order is arbitrary; search results list the media files by id, the same on every run.
  std::sort(found.begin(), found.end(), [](const video& a, const video& b) { return a.id < b.id; });
  return found;
}

// Lower and capital letters give the same range behaviour; find reads the case separately to set
// cut_until_ranged.
std::optional<range_answer> range_answer_for(char family) {
  switch (family) {
    case 'g':
    case 'G':
      return range_answer::honour;
    case 'i':
    case 'I':
      return range_answer::ignore;
    case 'o':
    case 'O':
      return range_answer::other_start;
    case 't':
    case 'T':
      return range_answer::other_total;
    default:
      return std::nullopt;
  }
}

// Each of these ids announces a length that no body can have, yet the video keeps a 1000-byte
// size, and that is how many bytes answer_stream sends before closing.
std::optional<video> odd_length(const std::string& id) {
  const char* length = id == "negsize0000"   ? "-1"
                       : id == "hugesize000" ? "4611686018427387904"
                       : id == "oversize000" ? "18446744073709551616"
                                             : nullptr;
  if (length == nullptr) return std::nullopt;
  video v = generated(id, 1000);
  v.mode = stream_mode::odd_length;
  v.announced_length = length;
  return v;
}

}  // namespace

std::string generated_id(char family, std::int64_t size) {
  std::string digits = std::to_string(size);
  // ('g', 5) gives "g0000000005" and ('g', 4295000000) gives "g4295000000"; a size of more than 10
  // digits is not padded and gives an id longer than 11 characters, which find does not decode.
  return family + std::string(10 - std::min<std::size_t>(digits.size(), 10), '0') + digits;
}

std::string form_escape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      // Each other byte becomes two hex digits, high nibble first: '/' (0x2F) becomes "%2F".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string form_unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A plus always decodes to a space, so a literal plus has to arrive as "%2B".
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      // A percent sign needs two hex digits after it; otherwise it is copied as it is, so "%G1"
      // and a trailing "%4" pass through unchanged.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

catalogue::catalogue(const std::string& media_folder) {
  // Folder videos come first, so find prefers them to a made-up video with the same id.
  if (!media_folder.empty()) listed_ = folder_videos(media_folder);
  // Each of these is an 11-character "sz" id, so find returns a value and the dereference holds;
  // they are listed after the folder's sorted videos.
  for (const char* id : {"sz000102400", "sz001048576", "sz003000000"}) listed_.push_back(*find(id));
}

std::optional<video> catalogue::find(const std::string& id) const {
  for (const video& v : listed_)
    if (v.id == id) return v;
  if (id.size() != 11) return std::nullopt;
  const std::string head2 = id.substr(0, 2), head4 = id.substr(0, 4), head5 = id.substr(0, 5);
  if (head2 == "sz" && all_digits(id.substr(2))) return generated(id, std::stoll(id.substr(2)));
  // "oversize000" also starts with a family letter but is not taken here, because its tail is not
  // all digits; ten digits reach at most 9,999,999,999, well within stoll's range.
  if (const auto ranges = range_answer_for(id[0]); ranges && all_digits(id.substr(1))) {
    video v = generated(id, std::stoll(id.substr(1)));
    v.ranges = *ranges;
    // A capital family letter makes the video cut unranged requests halfway until a ranged request
    // for it has arrived (see answer_generated).
    v.cut_until_ranged = std::isupper(static_cast<unsigned char>(id[0])) != 0;
    return v;
  }
  if (auto v = odd_length(id)) return v;
  if (head5 == "stall" && all_digits(id.substr(5))) {
    video v = generated(id, std::stoll(id.substr(5)));
    v.mode = stream_mode::stall;
    return v;
  }
  if (head4 == "slow" && all_digits(id.substr(4))) {
    video v = generated(id, std::stoll(id.substr(4)));
    v.mode = stream_mode::trickle;
    return v;
  }
  // Any 7 characters may follow "dead"; the size is fixed because the stream never sends a byte.
  if (head4 == "dead") {
    video v = generated(id, 1000);
    v.mode = stream_mode::unreachable;
    return v;
  }
  if (head4 == "e503" && all_digits(id.substr(4))) {
    video v = generated(id, std::stoll(id.substr(4)));
    v.mode = stream_mode::unavailable;
    return v;
  }
  if (head4 == "fail" && all_digits(id.substr(4))) {
    // The failing video has no streams and no size; only its error code, at most 9999999, reaches
    // the info answer.
    video v;
    v.id = id;
    v.error_code = std::stoi(id.substr(4));
    return v;
  }
  if (id == "nostatus000") {
    video v = generated(id, 1000);
    v.no_status = true;
    return v;
  }
  if (id == "malformed00") {
    video v = generated(id, 1000);
    v.malformed = true;
    return v;
  }
  return std::nullopt;
}

std::string catalogue::video_info_answer(const video& v, const std::string& stream_base) const {
  if (v.error_code != 0)
    return "status=fail&errorcode=" + std::to_string(v.error_code) +
           "&reason=" + form_escape("This video is unavailable.");
  std::string fmt_list, stream_map;
  for (const stream& s : v.streams) {
    if (!fmt_list.empty()) fmt_list += ',';
    // Each format-list item has the form "itag/resolution/9/0/115", e.g. "43/640x360/9/0/115", and
    // items are joined by commas.
    fmt_list += std::to_string(s.itag) + "/" + s.resolution + "/9/0/115";
    std::string type = s.type;
    if (!s.codecs.empty()) type += "; codecs=\"" + s.codecs + "\"";
    const std::string address = stream_base + "/videoplayback?id=" + v.id + "&itag=" + std::to_string(s.itag);
    if (!stream_map.empty()) stream_map += ',';
    // Each entry is form-encoded here and the whole map is escaped again below, so the address's
    // ":" is "%3A" inside the entry and "%253A" in the answer.
    stream_map += "url=" + form_escape(address) + "&type=" + form_escape(type) +
                  "&itag=" + std::to_string(s.itag) + "&quality=medium";
  }
  // A malformed video lists itag 22 in the format list without any matching stream-map entry.
  if (v.malformed) fmt_list += ",22/1280x720/9/0/115";
  std::string answer;
  // Without a status, the answer starts directly with length_seconds.
  if (!v.no_status) answer += "status=ok&";
  answer += "length_seconds=" + std::to_string(v.length_seconds) + "&title=" + form_escape(v.title) +
            "&fmt_list=" + form_escape(fmt_list) + "&url_encoded_fmt_stream_map=" + form_escape(stream_map) +
            "&video_id=" + v.id;
  return answer;
}

std::string catalogue::results_page(const std::string& query) const {
  std::string shown;
  for (char c : query)
    shown += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  std::string page =
      "<!DOCTYPE html>\n<html><head><title>" + shown + " - results</title></head><body>\n<ol>\n";
  for (const video& v : listed_) {
    // The title attribute holds the form-encoded title, and the link text holds the title as it
    // is.
    page += "<li><h3><a href=\"/watch?v=" + v.id + "\" class=\"title\" title=\"" + form_escape(v.title) +
            "\">" + v.title + "</a></h3></li>\n";
  }
  page += "</ol>\n</body></html>\n";
  return page;
}

}  // namespace standin
