/*
 * Handles keyword search. encode_query builds the query value. search_service sends it through the
 * request library while shell.wait_for shows a wait the user can cancel, then parses the page and
 * maps the outcome to a search_end. watch_page_address builds a video's page address from its
 * identifier.
 */
#include "glimmerfetch/downloading/search.h"

#include "glimmerfetch/parsing/Parser.h"
#include "kovel/Kv.h"

namespace gf {
namespace {

// The service's web host, the one the request library sends its requests to.
constexpr const char* web_host_address = "http://www.youtube.com";

bool stays_in_query(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '@': case '!': case '$': case '\'': case '(': case ')': case '*': case '-': case '.': case '_':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string encode_query(std::string_view keywords) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes at most three characters: "%" and two hex digits.
  out.reserve(keywords.size() * 3);
  for (const char ch : keywords) {
    const auto c = static_cast<unsigned char>(ch);
    if (stays_in_query(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      // For example "&" (0x26) gives "%26": the high nibble picks "2" and the low nibble "6", so
      // "a b&" encodes as "a+b%26".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0f];
    }
  }
  return out;
}

search_end search_service(const std::string& keywords, const runtime_settings& settings, task_desktop& shell,
                          std::vector<std::pair<std::string, std::string>>& results) {
  const std::string query = encode_query(keywords);
  const std::string proxy = settings.runtime_proxy();
  kv_handle* h = kv_new();
  int32_t size = 0;
  const char* page = nullptr;
  bool fetched = false;
  const bool waited = shell.wait_for(
      searching_text,
      [&] {
        fetched = h != nullptr && kv_init_search(h, query.c_str()) >= 0 &&
                  (proxy.empty() || kv_proxy(h, proxy.c_str()) >= 0) && kv_do(h, &size, &page) >= 0;
      },
      [h] { kv_stop(h); });

  search_end end = search_end::done;
  // A cancelled wait wins over any fetched result. A fetched page of size 0 or less ends as done
  // with no results.
  if (!waited) {
    end = search_end::cancelled;
  } else if (!fetched) {
    shell.show_message(search_error_message, application_title, message_icon::none);
    end = search_end::failed;
  } else if (size > 0) {
    ParserSearch parser;
    const results_outcome outcome = parser.parse_results(page, size);
    if (!outcome.error.empty()) {
      shell.show_message(outcome.error, application_title, message_icon::error);
      end = search_end::bad_title;
    } else {
      // Appends, so results already in the vector stay.
      results.insert(results.end(), parser.results.begin(), parser.results.end());
    }
  }
  // The page is parsed above, before the handle is finished and deleted.
  if (h != nullptr) {
    kv_finish(h);
    kv_delete(h);
  }
  return end;
}

std::string watch_page_address(const std::string& video_id) {
  return std::string(web_host_address) + "/watch?v=" + video_id;
}

}  // namespace gf
