// Handles, the three preparing exports with the service's headers and visitor cookie, the proxy,
// the range and the end of a request.
#include "kovel/Kv.h"
#include "kovel/request.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

namespace {

// kv_init_common copies the address with its NUL terminator into a buffer of this size, so it
// accepts at most 5,119 characters.
constexpr std::size_t address_buffer_size = 5120;
// kv_init accepts an identifier of exactly 15 characters too: it then fills the copy with no
// terminator.
constexpr std::size_t id_copy_size = 15;
// The limit applies to the whole built address, with its host prefix and the "&aq=f" suffix, not
// to the query alone.
constexpr std::size_t search_address_size = 500;
// kv_set_range silently ignores offset texts longer than this.
constexpr std::size_t range_offset_max = 142;

constexpr const char* accept_value = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* user_agent = "Mozilla/5.0 (Windows NT 5.2; rv:2.0) Gecko/20100101 Firefox/4.0";
// 62 characters, so the index drawn with kv_random_2(0, 61) always falls inside.
constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The visitor cookie: built by the first video information request, then fixed for the process.
std::mutex cookie_mutex;
// visitor_cookie and cookie_built are read and written only under cookie_mutex.
std::string visitor_cookie;
bool cookie_built = false;

// Returns a copy, so the caller keeps a stable value. Only the first call draws the 11 random
// characters, and every later call returns the same text.
std::string cookie_for_info_request() {
  std::lock_guard lock(cookie_mutex);
  if (!cookie_built) {
    visitor_cookie = "VISITOR_INFO1_LIVE=";
    for (int i = 0; i < 11; ++i) visitor_cookie += alphabet[static_cast<std::size_t>(kv_random_2(0, 61))];
    visitor_cookie += "; ";
    cookie_built = true;
  }
  return visitor_cookie;
}

// Never builds the cookie. Before any kv_init it returns whatever visitor_cookie holds at that
// moment.
std::string cookie_as_is() {
  std::lock_guard lock(cookie_mutex);
  return visitor_cookie;
}

// scheme "://" host [":" port of 1..5 digits] [path]: the form both addresses and proxies take.
struct address_parts {
  // Views into the text given to split_address, valid only while that text lives.
  std::string_view scheme, host, port;
};

bool split_address(std::string_view text, address_parts& out) {
  std::size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  out.scheme = text.substr(0, sep);
  std::string_view rest = text.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User information before the host is refused.
  if (authority.find('@') != std::string_view::npos) return false;
  std::size_t colon = authority.rfind(':');
  if (!authority.empty() && authority.front() == '[') {  // an IPv6 literal holds colons itself
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    colon = close + 1 < authority.size() && authority[close + 1] == ':' ? close + 1 : std::string_view::npos;
    // Anything after the closing bracket other than ":port" refuses the address.
    if (colon == std::string_view::npos && close + 1 != authority.size()) return false;
  }
  out.host = authority.substr(0, colon);
  out.port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  if (out.host.empty()) return false;
  if (colon != std::string_view::npos) {
    if (out.port.empty() || out.port.size() > 5 ||
        out.port.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    // Cannot throw: the port has one to five digits and nothing else.
    unsigned long number = std::stoul(std::string(out.port));
    if (number == 0 || number > 65535) return false;
  }
  return true;
}

// Case-insensitive: a or 0x20 folds upper-case letters, so "HTTPS" is accepted.
bool is_web_scheme(std::string_view scheme) {
  auto same = [scheme](std::string_view name) {
    return scheme.size() == name.size() && std::equal(scheme.begin(), scheme.end(), name.begin(),
                                                      [](char a, char b) { return (a | 0x20) == b; });
  };
  return same("http") || same("https");
}

// Tab, CR and LF count too, so no header or address line can be split.
bool has_control_bytes(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Replaces the handle's request with a new one for `address`; false (no request) when refused.
bool prepare(kv_handle* h, const std::string& address, bool with_cookie, const std::string& cookie,
             bool follow_redirects) {
  // The old request goes first, so a refused address leaves the handle with no request, and claim
  // and kv_proxy then refuse it.
  delete h->request;
  h->request = nullptr;
  h->step_status = 0;
  h->body = nullptr;
  h->body_len = 0;
  address_parts parts;
  if (!split_address(address, parts) || has_control_bytes(address) ||
      address.find(' ') != std::string::npos || !is_web_scheme(parts.scheme))
    return false;
  // Without a curl handle there is no request, so kv_proxy and the runs refuse it too.
  const kovel::curl_api* api = kovel::curl();
  curl_easy_ptr easy(api != nullptr ? api->easy_init() : nullptr);
  if (!easy) return false;
  // The handle owns the request until kv_finish, kv_delete or the next preparation deletes it.
  auto* r = new kv_request;
  h->request = r;
  r->easy = std::move(easy);
  r->address = address;
  r->follow_redirects = follow_redirects;
  r->set_header("Accept", accept_value);
  r->set_header("Accept-Charset", "*");
  r->set_header("Accept-Language", "*");
  r->set_header("Connection", "keep-alive");
  r->set_header("User-Agent", user_agent);
  if (with_cookie) r->set_header("Set-Cookie", cookie);
  return true;
}

}  // namespace

// Names are compared case-sensitively, so "range" and "Range" would be two headers.
void kv_request::set_header(const std::string& name, std::string value) {
  for (auto& [key, old] : headers)
    if (key == name) {
      old = std::move(value);
      return;
    }
  headers.emplace_back(name, std::move(value));
}

extern "C" {

// Both buffers start zeroed. If either allocation fails, kv_delete frees whichever exists.
KV_API kv_handle* kv_new(void) {
  auto* h = new (std::nothrow) kv_handle{};
  if (h == nullptr) return nullptr;
  h->address_buffer = new (std::nothrow) char[address_buffer_size]();
  h->id_copy = new (std::nothrow) char[id_copy_size]();
  if (h->address_buffer == nullptr || h->id_copy == nullptr) {
    kv_delete(h);
    return nullptr;
  }
  return h;
}

KV_API void kv_delete(kv_handle* h) {
  if (h == nullptr) return;
  kv_finish(h);  // a caller that skipped it must not leak the request
  delete[] h->address_buffer;
  delete[] h->id_copy;
  delete h;
}

KV_API int32_t kv_init(kv_handle* h, const char* video_id) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (h == nullptr || video_id == nullptr) return -1;
        std::size_t length = std::strlen(video_id);
        if (length > id_copy_size) return -1;
        // The identifier goes in as given. A space or control byte in it makes prepare refuse the
        // address.
        std::string address =
            std::string("http://") + kovel::web_host + "/get_video_info?video_id=" + video_id;
        std::string cookie = cookie_for_info_request();
        // The copy is made before prepare, so it stays even when the preparation fails.
        std::memcpy(h->id_copy, video_id, length);
        return prepare(h, address, true, cookie, false) ? 1 : -1;
      },
      -1);
}

KV_API int32_t kv_init_common(kv_handle* h, const char* address) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (h == nullptr || address == nullptr) return -1;
        std::size_t length = std::strlen(address);
        if (length >= address_buffer_size) return -1;
        std::memcpy(h->address_buffer, address, length + 1);
        // Stream addresses may redirect to the host that serves the bytes.
        return prepare(h, h->address_buffer, false, {}, true) ? 0 : -1;
      },
      -1);
}

KV_API int32_t kv_init_search(kv_handle* h, const char* query) {
  return kovel::guarded(
      [&]() -> int32_t {
        if (h == nullptr || query == nullptr) return -1;
        std::string address =
            std::string("http://") + kovel::web_host + "/results?search_query=" + query + "&aq=f";
        // The length limit is applied only after the query has been appended.
        if (address.size() >= search_address_size) return -1;
        return prepare(h, address, true, cookie_as_is(), false) ? 0 : -1;
      },
      -1);
}

KV_API int32_t kv_proxy(kv_handle* h, const char* proxy) {
  return kovel::guarded(
      [&]() -> int32_t {
        // A proxy needs a prepared request. The old proxy is cleared before the new text is
        // checked, so a refused text leaves none.
        if (h == nullptr || h->request == nullptr) return -1;
        kv_request& r = *h->request;
        r.proxy.clear();
        address_parts parts;
        if (proxy == nullptr || !split_address(proxy, parts) || has_control_bytes(proxy)) return -1;
        // curl takes scheme, host and port; a path on a proxy address means nothing to it.
        r.proxy = std::string(parts.scheme) + "://" + std::string(parts.host) + ":" +
                  (parts.port.empty() ? std::string("80") : std::string(parts.port));
        return 1;
      },
      -1);
}

// Leaves `stop`, address_buffer and id_copy as they are. A stop written once still ends runs of a
// later preparation on this handle.
KV_API void kv_finish(kv_handle* h) {
  if (h == nullptr) return;
  delete h->request;
  h->request = nullptr;
  h->body = nullptr;
  h->body_len = 0;
}

// Any refusal, whether no request, too long a text or a control byte, is silent. Adding the header
// on a second call replaces the earlier Range in place.
KV_API void kv_set_range(kv_handle* h, const char* offset) {
  if (h == nullptr || h->request == nullptr || offset == nullptr) return;
  std::size_t length = std::strlen(offset);
  if (length > range_offset_max || has_control_bytes(offset)) return;
  kovel::guarded(
      [&] {
        h->request->set_header("Range", std::string("bytes=") + offset + "-");
        return 0;
      },
      0);
}

}  // extern "C"
