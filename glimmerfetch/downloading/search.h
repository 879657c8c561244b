// Searching the service by keywords: the query's encoding and the request behind the search dialog.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/task_desktop.h"

namespace gf {

inline constexpr const char* search_error_message = "an error occured";
inline constexpr const char* searching_text = "Searching...";

// The keywords as a query value: letters, digits and @ ! $ ' ( ) * - . _ stay, a space becomes "+",
// every other byte "%" and two lowercase hexadecimal digits.
std::string encode_query(std::string_view keywords);

// How a search ended, which decides whether the search dialog closes.
enum class search_end {
  done,       // results (possibly none) are in; close
  failed,     // a request step failed and "an error occured" was shown; close
  cancelled,  // the user gave up waiting; close silently
  bad_title,  // a title could not be decoded and its message was shown; stay open for another try
};

// Asks the service for the results page of `keywords` (through the configured proxy) and appends the
// (identifier, title) pairs it lists to `results`. Messages go through `shell`; the wait through
// shell.wait_for with "Searching...".
search_end search_service(const std::string& keywords, const runtime_settings& settings, task_desktop& shell,
                          std::vector<std::pair<std::string, std::string>>& results);

// The service's watch page of a video, which the Add-URL dialog is given after a search or for a
// download again.
std::string watch_page_address(const std::string& video_id);

}  // namespace gf
