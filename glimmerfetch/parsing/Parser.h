// Reading the video service's answers: the identifier in a typed address, the video information answer
// and the search results page. Plain text work on byte strings; every reader stops at the end of its
// input, however the input is cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gf {

// One offered stream. After parse_video_info: `type` as in the answer ("video/webm"), `codecs` with its
// double quotes or "no codec format", `resolution` the whole format-list item ("45/1280x720/99/0/0").
// After finish_video_info: "video:webm", the codecs without quotes, "1280x720".
struct internal_data {
  std::string url;
  std::string type;
  std::string codecs;
  std::string resolution;
};

inline constexpr std::string_view no_codec_format = "no codec format";
inline constexpr std::string_view bad_id = "BAD ID";
inline constexpr const char* no_identifier_message = "No video address or identifier in the text.";

// The entered text without the spaces, tabs and line breaks at either end: Enter in the address box
// and copying from a page both leave them there.
std::string trim_entered(std::string_view text);

// The video information record of one add-task attempt.
struct data_pack {
  // Written by the request library's run into memory; `answer` stays valid only until kv_finish.
  std::int32_t answer_size = 0;
  const char* answer = nullptr;

  std::string title;              // UTF-8 bytes of the answer, at most title_capacity
  std::int32_t title_length = 0;  // always title.size()
  internal_data current_format;   // after parsing, a copy of the last stream
  std::string page_address;
  std::string video_id;
  std::int32_t length_seconds = 0;
  std::vector<internal_data> formats;  // in answer order

  static constexpr std::size_t title_capacity = 255;
};

// Results of parse_video_info.
inline constexpr int parse_ok = 0;
inline constexpr int parse_no_status = -1;
inline constexpr int parse_bad_streams = -2;
// A "fail" status gives minus the service's error code (-100, -150, ...), or -1 when the code is not
// above 0, so that a failed answer can never pass for a parsed one.

class Parser {
 public:
  std::string answer_text;   // the answer, fully percent-decoded before parse_video_info
  std::string video_id;      // set by extract_video_id
  std::string page_address;  // the entered text, byte for byte

  // The identifier in an entered address ("/watch?v=" or "v=" up to "&"); else in the forms people copy
  // today, youtu.be/ID and /shorts/, /embed/, /live/ or /v/ followed by ID on a youtube.com host (with
  // or without scheme and query); else a bare 11-character identifier. "BAD ID" when there is none,
  // and then nothing is stored.
  std::string extract_video_id(const std::string& entered);

  // Fills `pack` from answer_text: parse_ok, parse_no_status, parse_bad_streams or a negative error
  // code (see above). On a negative result the record may hold some streams; discard it.
  int parse_video_info(data_pack& pack) const;
};

// One pass of %XX decoding from source into dest (they may be the same string). "+" stays. A "%" among
// the last two bytes is dropped, so every "%" present shrinks the text and repeated passes end.
void percent_decode(std::string& dest, const std::string& source);

// Applies percent_decode while the text holds a "%", as the answer must be before parsing, but at most
// decode_pass_limit times: true when no "%" is left, false for an answer that still holds one. Real
// answers need two or three passes; nested escapes would otherwise cost a pass per two bytes.
inline constexpr int decode_pass_limit = 16;
bool percent_decode_all(std::string& text);

// Puts a record with result parse_ok into the form the format selection and the worker use.
void finish_video_info(data_pack& pack);

// URL-form decoding of a search result title: "+" is a space, "%%" is "%", "%XX" a byte. Returns the
// empty text on success, else the message for the first bad "%" (positions count from 1).
std::string url_form_decode(std::string_view text, std::string& decoded);

// What parse_results gives back: `count` is the number of entries in `results`, or -1 when the page
// holds no result link. A non-empty `error` is a title's decoding message; the parse was abandoned and
// `results` is as it was before the call.
struct results_outcome {
  int count = 0;
  std::string error;
};

class ParserSearch : public Parser {
 public:
  // Pairs of (11-byte video identifier, decoded title), in page order.
  std::vector<std::pair<std::string, std::string>> results;

  results_outcome parse_results(const char* page, std::int32_t size);
};

// A name proposed from a video title that cannot leave the chosen folder or trip the file system:
// "/", "\", control bytes and : * ? " < > | become "_", and the name is never "." or "..".
std::string safe_file_name(std::string_view name);

// Longest file name the file systems we write to accept, in bytes.
inline constexpr std::size_t file_system_name_capacity = 255;
// Longest name a download may be given, in bytes: while it runs its file and resume record are the name
// with ".part" and ".part.resume" added, and those must fit as well.
inline constexpr std::size_t file_name_capacity = file_system_name_capacity - 12;

// The file name the format selection proposes: the safe form of `title` + "." + `extension`, at most
// file_name_capacity bytes. A long title is cut at a UTF-8 character boundary so the extension stays
// whole; only an extension that cannot fit on its own is cut too.
std::string proposed_file_name(std::string_view title, std::string_view extension);

}  // namespace gf
