// The library's private request type and what the preparing and running code share.
#pragma once

#include "kovel/Kv.h"

#include "kovel/curl_api.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Only objects that curl made are ever owned, so the table is loaded whenever these run.
struct curl_easy_deleter {
  void operator()(CURL* easy) const { kovel::curl()->easy_cleanup(easy); }
};
struct curl_slist_deleter {
  void operator()(curl_slist* list) const { kovel::curl()->slist_free_all(list); }
};
using curl_easy_ptr = std::unique_ptr<CURL, curl_easy_deleter>;
using curl_slist_ptr = std::unique_ptr<curl_slist, curl_slist_deleter>;

struct kv_request {
  curl_easy_ptr easy;
  std::string address;
  // In the order first set; curl sends them in this order after its own "Host".
  std::vector<std::pair<std::string, std::string>> headers;
  std::string proxy;  // empty: no proxy (not even one from the environment)
  bool follow_redirects = false;
  bool ran = false;
  std::string body;  // what kv_do read; NUL-terminated by std::string
  // Why the last run ended and its final status; another thread may ask while it runs.
  std::atomic<int32_t> end_reason{KV_END_NONE};
  std::atomic<int32_t> end_status{0};
  curl_slist_ptr header_list;

  // Sets a header, keeping the position of an earlier one of the same name.
  void set_header(const std::string& name, std::string value);
};

namespace kovel {

// The service's web host; plain HTTP.
inline constexpr const char* web_host = "www.youtube.com";

// Runs an export's body so that nothing thrown crosses the C interface: `on_failure` instead.
template <class F>
auto guarded(F&& body, decltype(body()) on_failure) noexcept {
  try {
    return body();
  } catch (...) {
    return on_failure;
  }
}

}  // namespace kovel
