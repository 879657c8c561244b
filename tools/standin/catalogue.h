// The videos that the stand-in service knows, and its answers in the service's own encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// How a stream's address behaves when it is fetched.
enum class stream_mode {
  normal,      // the whole body, with "Content-Length" and byte ranges
  stall,       // "Content-Length" and half of the body, then silence
  trickle,     // 1 KiB every 100 ms for two seconds, then the rest at once
  unreachable  // the connection closes before any answer
};

struct stream {
  int itag = 0;
  std::string type;        // "video/webm"
  std::string codecs;      // "vp8.0, vorbis", or empty for none
  std::string resolution;  // "640x360"
};

struct video {
  std::string id;
  std::string title;
  std::int32_t length_seconds = 0;
  std::vector<stream> streams;
  int error_code = 0;      // a "fail" answer with this code when not 0
  bool malformed = false;  // more streams than format-list items
  bool no_status = false;  // an answer without a status
  stream_mode mode = stream_mode::normal;
  std::int64_t size = 0;  // stream body length
  std::string file;       // body from this file, else the loopback pattern
};

class catalogue {
 public:
  // Videos from the files of a folder: "<11-character id>.<webm|mp4|flv|3gp>". A file "titles.txt" there
  // may give them titles and lengths, one line each: "<id> [<m>:<ss>] <title>". The folder may be empty.
  explicit catalogue(const std::string& media_folder = "");

  // Known ids, plus the made-up families: "sz" + 9 digits (a generated body of that many bytes),
  // "stall" + 6 digits (size; stalls halfway), "slow" + 7 digits (size; trickles for two seconds),
  // "dead" + 7 characters (unreachable stream),
  // "fail" + 7 digits (error code), "nostatus000", "malformed00".
  std::optional<video> find(const std::string& id) const;

  // The body of "/get_video_info": form-encoded, the stream map encoded once more, as the service does.
  // Stream addresses point at `stream_base` ("http://127.0.0.1:port").
  std::string video_info_answer(const video& v, const std::string& stream_base) const;

  // The body of "/results": one title link per listed video.
  std::string results_page(const std::string& query) const;

  const std::vector<video>& listed() const { return listed_; }

 private:
  std::vector<video> listed_;
};

// Form encoding: letters, digits and "-_.~" stay, a space becomes "+", everything else %XX.
std::string form_escape(const std::string& text);
std::string form_unescape(const std::string& text);

}  // namespace standin
