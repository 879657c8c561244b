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
  unreachable, // the connection closes before any answer
  unavailable, // "503 Service Unavailable", every time
  odd_length   // "Content-Length" is `announced_length`, then a few bytes and an early close
};

// How a generated stream answers "Range: bytes=N-" (N below its size; N at or past it gets a 416).
enum class range_answer {
  honour,       // 206 "bytes N-(size-1)/size" and the rest of the body
  ignore,       // 200 and the whole body
  other_start,  // 206 "bytes M-(size-1)/size" and those bytes, M = N-1 (1 when N is 0)
  other_total   // 206 "bytes N-size/(size+1)" and those bytes: the stream has grown by one byte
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
  range_answer ranges = range_answer::honour;
  // A request without a range gets the head and half of the body, then an early close, until the
  // service has answered a ranged request for this video; from then on the whole body.
  bool cut_until_ranged = false;
  std::string announced_length;  // the "Content-Length" text of an odd_length stream
};

// The generated videos of any size: one letter, then the size in bytes as 10 digits (0 to
// 9,999,999,999; past 2^33, so past 2^31 and 2^32), 11 characters in all. Their bodies follow
// tools/loopback/pattern.h, made on the fly.
//   "g" honours ranges, "i" ignores them, "o" answers them from another start, "t" with another total
//   (see range_answer); the capital letters "G", "I", "O", "T" answer ranges the same way and also cut
//   requests without a range (cut_until_ranged), so a first download breaks off halfway.
// Fixed ids announce a length no file can take: "negsize0000" "-1", "hugesize000" 2^62,
// "oversize000" 2^64 (beyond 64 bits).
std::string generated_id(char family, std::int64_t size);

class catalogue {
 public:
  // Videos from the files of a folder: "<11-character id>.<webm|mp4|flv|3gp>". A file "titles.txt" there
  // may give them titles and lengths, one line each: "<id> [<m>:<ss>] <title>". The folder may be empty.
  explicit catalogue(const std::string& media_folder = "");

  // Known ids, plus the made-up families: "sz" + 9 digits (a generated body of that many bytes),
  // the generated videos of any size above, "stall" + 6 digits (size; stalls halfway when asked without a
  // range, honours a range), "slow" + 7 digits (size; trickles for two seconds, ignores ranges),
  // "dead" + 7 characters (unreachable stream), "e503" + 7 digits (size; its stream always answers 503),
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
