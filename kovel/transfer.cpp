// Running a prepared request: its length, its whole body into memory, or its body streamed into a
// file. One blocking curl transfer per run; callbacks do what each export needs with every piece.
#include "kovel/Kv.h"
#include "kovel/internal.h"
#include "kovel/request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

namespace kovel {
namespace {

std::atomic<std::int64_t> idle_limit_ms{120'000};

// Pieces as large as curl will hand them: small pieces cost throughput, and memory stays bounded.
constexpr long stream_buffer_size = 256 * 1024;

using steady = std::chrono::steady_clock;

// Positions in a file may pass 2^32.
static_assert(sizeof(off_t) >= 8);

// stream_range is stream_percent from an offset, with 64-bit figures; stream_part writes one byte range
// of a stream at its own place in a file that another run may be writing too.
enum class mode { length, memory, stream_percent, stream_range, stream_part, stream_callback };

struct file_closer {
  int fd = -1;
  file_closer() = default;
  file_closer(const file_closer&) = delete;
  file_closer& operator=(const file_closer&) = delete;
  ~file_closer() {
    if (fd >= 0) ::close(fd);
  }
};

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all_at(int fd, const char* data, std::size_t size, std::int64_t at) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int32_t percent_of(std::int64_t count, std::int64_t total) {
  if (count >= total) return 100;
  if (count <= INT64_MAX / 100) return static_cast<int32_t>(count * 100 / total);
  return static_cast<int32_t>(std::min<std::int64_t>(count / (total / 100), 99));  // no overflow near 2^63
}

template <class T>
void publish(T* slot, T value) {
  if (slot != nullptr) std::atomic_ref<T>(*slot).store(value, std::memory_order_release);
}

// "bytes <first>-<last>/<total>" of a Content-Range value, all three decimal; false for any other form.
bool parse_content_range(std::string_view text, std::int64_t& first, std::int64_t& last,
                         std::int64_t& total) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.starts_with("bytes ")) return false;
  const char* at = text.data() + 6;
  const char* end = text.data() + text.size();
  for (auto [value, separator] : {std::pair{&first, '-'}, std::pair{&last, '/'}, std::pair{&total, '\0'}}) {
    if (at == end || *at < '0' || *at > '9') return false;
    auto [ptr, ec] = std::from_chars(at, end, *value);
    if (ec != std::errc()) return false;
    at = ptr;
    if (separator == '\0') return at == end;
    if (at == end || *at != separator) return false;
    ++at;
  }
  return false;
}

struct run {
  kv_handle* h;
  kv_request* r;
  mode how;
  steady::time_point last_byte = steady::now();

  // The head of the response being read; redirects and interim answers each bring their own.
  long status = 0;
  std::int64_t length = -1;   // -1 none or unparsable, -2 beyond 64 bits
  bool length_exact = false;  // the length's digits stand alone, nothing after them
  bool location = false;
  std::string content_range{};
  bool head_done = false;  // the head of the final response is complete

  bool bad_status = false;
  bool stopped = false;
  bool idle = false;
  bool enough = false;         // the expected total or the limit is in the file
  bool failed = false;         // a file write or cut failed, or the body does not fit in 32 bits
  bool too_large = false;      // with `failed`: the body, not the file, was the cause
  bool range_refused = false;  // a 206 whose Content-Range does not fit the range asked for
  bool range_ignored = false;  // stream_part: a 2xx other than 206, the whole stream

  int fd = -1;
  std::int64_t written = 0;  // bytes of the stream in the file, a kept prefix included
  std::int64_t total = 0;
  std::int64_t offset = 0;  // stream_range, stream_part: the first byte asked for
  std::int64_t* end = nullptr;  // stream_part: one past the last byte wanted; another thread may lower it
  std::int64_t* done = nullptr;
  std::int64_t* kept = nullptr;
  std::int64_t limit = 0;
  int32_t* percent = nullptr;
  const char** body_slot = nullptr;
  kv_progress progress = nullptr;

  bool wants_success_status() const { return how != mode::memory; }
};

bool stop_requested(kv_handle* h) {
  return std::atomic_ref<int32_t>(h->stop).load(std::memory_order_acquire) > 0;
}

// Reads a decimal length: -1 when it is none, -2 when it does not fit in 64 bits. `exact` tells whether
// nothing but blanks follows the digits.
std::int64_t parse_length(std::string_view text, bool& exact) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::int64_t value = -1;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  exact = std::string_view(ptr, static_cast<std::size_t>(text.data() + text.size() - ptr))
              .find_first_not_of(" \t") == std::string_view::npos;
  if (ec == std::errc::result_out_of_range && ptr != text.data() && text.front() != '-') return -2;
  if (ec != std::errc() || ptr == text.data() || value < 0) return -1;
  return value;
}

// Cuts the file to `keep` bytes when it is longer; false when that fails.
bool cut_beyond(int fd, std::int64_t keep) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return info.st_size <= keep || ::ftruncate(fd, static_cast<off_t>(keep)) == 0;
}

// At the head of the final answer of a ranged run: which bytes of the file stay, and where the body
// goes. False when the run ends here (range refused, or the file could not be cut).
bool settle_range(run& state) {
  std::int64_t keep = 0;
  if (state.offset > 0 && state.status == 206) {
    std::int64_t first = -1, last = -1, total = -1;
    if (!parse_content_range(state.content_range, first, last, total) || first != state.offset ||
        last != state.total - 1 || total != state.total) {
      state.range_refused = true;
      return false;
    }
    keep = state.offset;
  }
  // Cut to what stays: a 200 starts the file over, and a longer file must not keep a stale tail. Only a
  // longer file is cut: ext4 flushes a file cut to zero whole when it is closed.
  if (!cut_beyond(state.fd, keep) ||
      ::lseek(state.fd, static_cast<off_t>(keep), SEEK_SET) != static_cast<off_t>(keep)) {
    state.failed = true;
    return false;
  }
  state.written = keep;
  publish(state.kept, keep);
  publish(state.done, keep);
  publish(state.percent, percent_of(keep, state.total));
  return true;
}

// At the head of the final answer of a part: only a 206 of the asked start and total is written.
bool settle_part(run& state) {
  if (state.status != 206) {
    state.range_ignored = true;
    return false;
  }
  std::int64_t first = -1, last = -1, total = -1;
  if (!parse_content_range(state.content_range, first, last, total) || first != state.offset ||
      total != state.total || last < first) {
    state.range_refused = true;
    return false;
  }
  return true;
}

// Whether a part has all it is now asked for: its end may have been lowered to what is written.
bool part_is_in(const run& state) {
  return state.offset + state.written >=
         std::atomic_ref<std::int64_t>(*state.end).load(std::memory_order_acquire);
}

bool name_is(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((line[i] | 0x20) != (name[i] | 0x20)) return false;
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<run*>(user);
  std::size_t bytes = size * count;
  state.last_byte = steady::now();
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    state.status = 0;
    state.length = -1;
    state.length_exact = false;
    state.location = false;
    state.content_range.clear();
    std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), state.status);
    }
  } else if (line.empty()) {
    bool interim = state.status >= 100 && state.status < 200;
    bool followed = state.r->follow_redirects && state.location && state.status >= 300 && state.status < 400;
    if (interim || followed) return bytes;
    state.head_done = true;
    if (state.how == mode::length) return 0;  // the length is known; the body is not wanted
    if (state.wants_success_status() && (state.status < 200 || state.status > 299)) {
      state.bad_status = true;
      return 0;
    }
    if (state.how == mode::stream_range && !settle_range(state)) return 0;
    if (state.how == mode::stream_part && !settle_part(state)) return 0;
  } else if (name_is(line, "Content-Length")) {
    state.length = parse_length(line.substr(15), state.length_exact);
  } else if (name_is(line, "Content-Range")) {
    state.content_range = line.substr(14);
  } else if (name_is(line, "Location")) {
    state.location = line.find_first_not_of(" \t", 9) != std::string_view::npos;
  }
  return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<run*>(user);
  std::size_t bytes = size * count;
  state.last_byte = steady::now();
  kv_handle* h = state.h;
  // A body is only saved after the head of a final response with a success status.
  if (state.wants_success_status() && !state.head_done) {
    state.bad_status = true;
    return 0;
  }
  switch (state.how) {
    case mode::length:
      return 0;
    case mode::memory:
      if (state.r->body.size() + bytes > static_cast<std::size_t>(INT32_MAX)) {
        state.failed = state.too_large = true;
        return 0;
      }
      try {
        state.r->body.append(data, bytes);
      } catch (...) {  // nothing may be thrown through curl's C frames
        state.failed = state.too_large = true;
        return 0;
      }
      h->body = state.r->body.data();
      h->body_len = static_cast<int32_t>(state.r->body.size());
      return bytes;
    case mode::stream_percent:
    case mode::stream_range: {
      if (stop_requested(h)) {
        state.stopped = true;
        return 0;
      }
      // The file never gets more than the expected total.
      auto piece = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(bytes), state.total - state.written));
      if (!write_all(state.fd, data, piece)) {
        state.failed = true;
        return 0;
      }
      state.written += static_cast<std::int64_t>(piece);
      if (state.how == mode::stream_percent) {
        if (state.body_slot != nullptr) *state.body_slot = data;
        std::atomic_ref<int32_t>(h->body_len)
            .store(static_cast<int32_t>(std::min<std::int64_t>(state.written, INT32_MAX)),
                   std::memory_order_release);
      }
      publish(state.done, state.written);
      publish(state.percent, percent_of(state.written, state.total));
      if (state.written >= state.total) {
        state.enough = true;
        return 0;
      }
      return bytes;
    }
    case mode::stream_part: {
      if (stop_requested(h)) {
        state.stopped = true;
        return 0;
      }
      const std::int64_t wanted =
          std::atomic_ref<std::int64_t>(*state.end).load(std::memory_order_acquire) - state.offset - state.written;
      auto piece = static_cast<std::size_t>(
          std::clamp<std::int64_t>(static_cast<std::int64_t>(bytes), 0, std::max<std::int64_t>(wanted, 0)));
      if (!write_all_at(state.fd, data, piece, state.offset + state.written)) {
        state.failed = true;
        return 0;
      }
      state.written += static_cast<std::int64_t>(piece);
      publish(state.done, state.written);
      if (static_cast<std::int64_t>(piece) >= wanted) {
        state.enough = true;
        return 0;
      }
      return bytes;
    }
    case mode::stream_callback: {
      std::size_t piece = bytes;
      if (state.limit > 0)
        piece = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(bytes), state.limit - state.written));
      if (state.written + static_cast<std::int64_t>(piece) > INT32_MAX) {
        state.failed = state.too_large = true;
        return 0;
      }
      if (!write_all(state.fd, data, piece)) {
        state.failed = true;
        return 0;
      }
      state.written += static_cast<std::int64_t>(piece);
      h->body_len = static_cast<int32_t>(state.written);
      if (state.progress != nullptr) state.progress(static_cast<int32_t>(state.written), 0);
      if (state.limit > 0 && state.written >= state.limit) {
        state.enough = true;
        return 0;
      }
      return bytes;
    }
  }
  return 0;
}

// curl calls this at least once a second, also while nothing arrives.
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& state = *static_cast<run*>(user);
  if (stop_requested(state.h)) {
    state.stopped = true;
    return 1;
  }
  // A part whose end was lowered to what it holds ends here, even when nothing more arrives (or, lowered
  // to its first byte, before any answer).
  if (state.how == mode::stream_part && part_is_in(state)) {
    state.enough = true;
    return 1;
  }
  if (steady::now() - state.last_byte > idle_limit()) {
    state.idle = true;
    return 1;
  }
  return 0;
}

// Sets the options common to every run and performs the transfer.
CURLcode perform(run& state) {
  kv_request& r = *state.r;
  CURL* e = r.easy.get();
  const curl_api& api = *curl();  // loaded: the request has a curl handle
  curl_slist* list = nullptr;
  auto add = [&list, &api](const std::string& line) {
    curl_slist* grown = api.slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  };
  bool listed = true;
  for (const auto& [name, value] : r.headers)
    listed = listed && add(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends "Name:"
  listed = listed && add("Proxy-Connection:");  // an empty entry keeps curl's own out
  r.header_list.reset(list);
  if (!listed) return CURLE_OUT_OF_MEMORY;

  api.easy_setopt(e, CURLOPT_URL, r.address.c_str());
  api.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  api.easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  api.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_PROXY, r.proxy.c_str());  // "" also ignores proxies from the environment
  api.easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  api.easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.follow_redirects ? 1L : 0L);
  api.easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  api.easy_setopt(e, CURLOPT_HTTPHEADER, r.header_list.get());
  api.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(e, CURLOPT_HEADERDATA, &state);
  api.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(e, CURLOPT_WRITEDATA, &state);
  api.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_tick);
  api.easy_setopt(e, CURLOPT_XFERINFODATA, &state);
  if (state.how == mode::stream_percent || state.how == mode::stream_range || state.how == mode::stream_part)
    api.easy_setopt(e, CURLOPT_BUFFERSIZE, stream_buffer_size);
  state.last_byte = steady::now();
  // Asked to stop before it began: no request goes out.
  if (stop_requested(state.h)) {
    state.stopped = true;
    return CURLE_ABORTED_BY_CALLBACK;
  }
  return api.easy_perform(e);
}

// Why a run ended, from what the callbacks saw and curl's result. A run that got to its end reads
// KV_END_DONE; the export turns that into a short body where it counts the bytes itself.
int32_t end_of(const run& state, CURLcode result) {
  if (state.stopped) return KV_END_STOPPED;
  if (state.idle) return KV_END_STALLED;
  if (state.range_refused || state.range_ignored) return KV_END_RANGE;
  if (state.failed) return state.too_large ? KV_END_BAD_ANSWER : KV_END_WRITE;
  if (state.bad_status) return KV_END_HTTP_STATUS;
  if (state.enough || result == CURLE_OK) return KV_END_DONE;
  switch (result) {
    case CURLE_PARTIAL_FILE:  // the connection closed before the announced length was in
      return state.head_done ? KV_END_SHORT_BODY : KV_END_CONNECTION;
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a status line that is not HTTP
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
      return KV_END_BAD_ANSWER;
    default:
      return KV_END_CONNECTION;
  }
}

void set_reason(kv_handle* h, int32_t reason) {
  h->request->end_reason.store(reason, std::memory_order_release);
}

// Records how a run ended: `reason` and the status of the final answer, when its head came.
void record(kv_handle* h, const run& state, int32_t reason) {
  h->request->end_status.store(state.head_done ? static_cast<int32_t>(state.status) : 0,
                               std::memory_order_relaxed);
  set_reason(h, reason);
}

// A call that cannot run: its arguments or the handle's state are wrong. -1, the result of every run.
int32_t refuse(kv_handle* h) {
  if (h != nullptr && h->request != nullptr) {
    h->request->end_status.store(0, std::memory_order_relaxed);
    set_reason(h, KV_END_BAD_CALL);
  }
  return -1;
}

// A handle is run once, after a successful preparation.
bool claim(kv_handle* h) {
  if (h == nullptr || h->request == nullptr || !h->request->easy || h->request->ran) return false;
  h->request->ran = true;
  h->step_status = 0;
  h->request->end_status.store(0, std::memory_order_relaxed);
  set_reason(h, KV_END_NONE);
  return true;
}

// Claims the handle for a stream run and opens its file, before any traffic; false when either fails
// (the reason recorded). With an offset the file must already hold that many bytes, and stays as it is
// until the answer's head tells what to keep.
bool start_stream(kv_handle* h, const char* path, file_closer& file, std::int64_t offset = 0) {
  if (path == nullptr || !claim(h)) {
    refuse(h);
    return false;
  }
  int32_t reason = KV_END_WRITE;
  if (offset == 0) {
    // Not O_TRUNC: a new or empty file must not be cut to zero (see cut_beyond), an older one is.
    file.fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file.fd >= 0 && !cut_beyond(file.fd, 0)) {
      ::close(file.fd);
      file.fd = -1;
    }
  } else {
    file.fd = ::open(path, O_WRONLY | O_CLOEXEC);
    // No file, or a shorter one, cannot hold the prefix the caller says is there.
    if (file.fd < 0 && errno == ENOENT) reason = KV_END_BAD_CALL;
    struct stat info {};
    if (file.fd >= 0 && (::fstat(file.fd, &info) != 0 || info.st_size < offset)) {
      reason = KV_END_BAD_CALL;
      ::close(file.fd);
      file.fd = -1;
    }
  }
  if (file.fd >= 0) return true;
  h->step_status = -1;
  set_reason(h, reason);
  return false;
}

// Runs a claimed handle up to the head of its final answer and records how it ended. False unless that
// head has a 2xx status; `length` and `exact` as parse_length gives them.
bool read_length(kv_handle* h, std::int64_t& length, bool& exact) {
  run state{h, h->request, mode::length};
  h->body = nullptr;
  h->body_len = 0;
  CURLcode result = perform(state);
  length = state.length;
  exact = state.length_exact;
  // The head callback ends the run at the head, which curl reports as a failed write.
  const bool head = state.head_done && !state.idle;
  const bool success = head && state.status >= 200 && state.status <= 299;
  record(h, state, success ? KV_END_DONE : head ? KV_END_HTTP_STATUS : end_of(state, result));
  return success;
}

}  // namespace

std::chrono::milliseconds idle_limit() {
  return std::chrono::milliseconds(idle_limit_ms.load(std::memory_order_relaxed));
}

void set_idle_limit(std::chrono::milliseconds limit) {
  idle_limit_ms.store(limit.count(), std::memory_order_relaxed);
}

}  // namespace kovel

using kovel::mode;
using kovel::run;

extern "C" {

KV_API int32_t kv_get_length(kv_handle* h, int32_t* length) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (length == nullptr || !kovel::claim(h)) return kovel::refuse(h);
        std::int64_t value = -1;
        bool exact = false;
        const bool answered = kovel::read_length(h, value, exact);
        const bool ok = answered && value >= 0 && value <= INT32_MAX;
        h->step_status = ok ? 0 : -1;
        if (answered && !ok) kovel::set_reason(h, KV_END_BAD_ANSWER);
        if (!ok) return -1;
        *length = static_cast<int32_t>(value);
        return 0;
      },
      -1);
}

KV_API int32_t kv_get_length64(kv_handle* h, int64_t* length) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (length == nullptr || !kovel::claim(h)) return kovel::refuse(h);
        std::int64_t value = -1;
        bool exact = false;
        const bool answered = kovel::read_length(h, value, exact);
        const bool ok = answered && value >= 0 && exact;
        h->step_status = ok ? 0 : -1;
        if (answered && !ok) kovel::set_reason(h, KV_END_BAD_ANSWER);
        if (!ok) return -1;
        *length = value;
        return 0;
      },
      -1);
}

KV_API int32_t kv_do(kv_handle* h, int32_t* body_len, const char** body) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (body_len == nullptr || body == nullptr || !kovel::claim(h)) return kovel::refuse(h);
        run state{h, h->request, mode::memory};
        CURLcode result = kovel::perform(state);
        kovel::record(h, state, kovel::end_of(state, result));
        if (result != CURLE_OK || state.failed) {
          h->step_status = -1;
          return -1;
        }
        h->step_status = 1;
        h->body = h->request->body.data();
        h->body_len = static_cast<int32_t>(h->request->body.size());
        *body_len = h->body_len;
        *body = h->body;
        return 0;
      },
      -1);
}

KV_API int32_t kv_do2(kv_handle* h, const char* path, int32_t limit, int32_t total, int32_t* percent,
                      const char** body_slot) {
  (void)limit;
  return kovel::guarded(
      [&]() -> int32_t {
        kovel::file_closer file;
        if (percent == nullptr || total < 1) return kovel::refuse(h);
        if (!kovel::start_stream(h, path, file)) return -1;
        run state{h, h->request, mode::stream_percent};
        state.fd = file.fd;
        state.total = total;
        state.percent = percent;
        state.body_slot = body_slot;
        std::atomic_ref<int32_t>(h->body_len)
            .store(0, std::memory_order_release);  // a watcher may read it already
        CURLcode result = kovel::perform(state);
        const int32_t reason = kovel::end_of(state, result);
        kovel::record(h, state, reason == KV_END_DONE && state.written < total ? KV_END_SHORT_BODY : reason);
        if (state.stopped) return -2;
        if (state.enough || (result == CURLE_OK && !state.failed)) {
          // A body shorter than expected still ends the transfer; the percentage tells how far it got.
          std::atomic_ref<int32_t>(*percent).store(kovel::percent_of(state.written, total),
                                                   std::memory_order_release);
          h->step_status = 1;
          return 0;
        }
        h->step_status = -1;
        return -1;
      },
      -1);
}

KV_API int32_t kv_do3(kv_handle* h, const char* path, int32_t limit, int32_t buffer_size,
                      kv_progress progress) {
  return kovel::guarded(
      [&]() -> int32_t {
        kovel::file_closer file;
        if (buffer_size < 1) return kovel::refuse(h);
        if (!kovel::start_stream(h, path, file)) return -1;
        run state{h, h->request, mode::stream_callback};
        state.fd = file.fd;
        state.limit = limit;
        state.progress = progress;
        h->body = nullptr;
        h->body_len = 0;
        // The caller's buffer size bounds the pieces, within what curl accepts.
        kovel::curl()->easy_setopt(
            h->request->easy.get(), CURLOPT_BUFFERSIZE,
            static_cast<long>(std::clamp<int32_t>(buffer_size, 1024, CURL_MAX_READ_SIZE)));
        CURLcode result = kovel::perform(state);
        kovel::record(h, state, kovel::end_of(state, result));
        if (state.enough) {
          h->step_status = 1;
          return 0;
        }
        if (result != CURLE_OK || state.failed) {
          h->step_status = -1;
          return -1;
        }
        h->step_status = 1;
        if (progress != nullptr) progress(static_cast<int32_t>(state.written), 0);
        return 0;
      },
      -1);
}

KV_API int32_t kv_do_range(kv_handle* h, const char* path, int64_t offset, int64_t total, int32_t* percent,
                           int64_t* done, int64_t* kept) {
  return kovel::guarded(
      [&]() -> int32_t {
        kovel::file_closer file;
        if (percent == nullptr || done == nullptr || kept == nullptr || offset < 0 || offset >= total ||
            h == nullptr || h->request == nullptr)
          return kovel::refuse(h);
        // The range is this run's own: one set before with kv_set_range must not make a 206 at 0 look whole.
        auto& headers = h->request->headers;
        std::erase_if(headers, [](const auto& header) { return header.first == "Range"; });
        if (offset > 0) h->request->set_header("Range", "bytes=" + std::to_string(offset) + "-");
        if (!kovel::start_stream(h, path, file, offset)) return -1;
        run state{h, h->request, mode::stream_range};
        state.fd = file.fd;
        state.offset = offset;
        state.total = total;
        state.percent = percent;
        state.done = done;
        state.kept = kept;
        CURLcode result = kovel::perform(state);
        const int32_t reason = kovel::end_of(state, result);
        kovel::record(h, state, reason == KV_END_DONE && state.written < total ? KV_END_SHORT_BODY : reason);
        if (state.stopped) return -2;
        if (state.range_refused) {
          h->step_status = -1;
          return -3;
        }
        // Only the whole stream is a success: a short body fails, and the file keeps what came.
        if (state.written == total && !state.failed && (state.enough || result == CURLE_OK)) {
          h->step_status = 1;
          return 0;
        }
        h->step_status = -1;
        return -1;
      },
      -1);
}

KV_API int32_t kv_do_part(kv_handle* h, int32_t fd, int64_t first, int64_t* end, int64_t total,
                          int64_t* done) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (end == nullptr || done == nullptr || fd < 0 || h == nullptr || h->request == nullptr)
          return kovel::refuse(h);
        const std::int64_t asked_end = std::atomic_ref<std::int64_t>(*end).load(std::memory_order_acquire);
        if (first < 0 || asked_end <= first || asked_end > total) return kovel::refuse(h);
        auto& headers = h->request->headers;
        std::erase_if(headers, [](const auto& header) { return header.first == "Range"; });
        h->request->set_header("Range",
                               "bytes=" + std::to_string(first) + "-" + std::to_string(asked_end - 1));
        if (!kovel::claim(h)) return kovel::refuse(h);
        run state{h, h->request, mode::stream_part};
        state.fd = fd;
        state.offset = first;
        state.end = end;
        state.total = total;
        state.done = done;
        kovel::publish(done, std::int64_t{0});
        CURLcode result = kovel::perform(state);
        int32_t reason = kovel::end_of(state, result);
        // A body that ended before the part's end is short, whatever curl thought of it.
        if (reason == KV_END_DONE && !kovel::part_is_in(state)) reason = KV_END_SHORT_BODY;
        kovel::record(h, state, reason);
        h->step_status = reason == KV_END_DONE ? 1 : -1;
        if (state.stopped) return -2;
        if (state.range_ignored) return -4;
        if (state.range_refused) return -3;
        return reason == KV_END_DONE ? 0 : -1;
      },
      -1);
}

KV_API int32_t kv_end_reason(const kv_handle* h) {
  if (h == nullptr || h->request == nullptr) return KV_END_NONE;
  return h->request->end_reason.load(std::memory_order_acquire);
}

KV_API int32_t kv_end_status(const kv_handle* h) {
  if (h == nullptr || h->request == nullptr) return 0;
  // Written before the reason: a reader that has seen the reason sees its status.
  const int32_t reason = h->request->end_reason.load(std::memory_order_acquire);
  return reason == KV_END_NONE ? 0 : h->request->end_status.load(std::memory_order_relaxed);
}

KV_API void kv_stop(kv_handle* h) {
  if (h != nullptr) std::atomic_ref<int32_t>(h->stop).store(1, std::memory_order_release);
}

}  // extern "C"
