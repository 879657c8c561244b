// Asking the service for a video's information and turning the answer into a record.
#pragma once

#include <optional>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/task_desktop.h"
#include "glimmerfetch/parsing/Parser.h"

namespace gf {

inline constexpr const char* network_error_message = "Network error. check your network first.";
inline constexpr const char* bad_response_message = "Bad information response\n";
inline constexpr const char* not_open_message = "this video may not be open\n";
inline constexpr const char* retrieving_text = "Retrieving video information...";

// The filled record of `parser.video_id`, or nothing after a failure, which is shown once through
// `shell`. Waits for the answer through shell.wait_for; a cancelled wait fails silently.
std::optional<data_pack> retrieve_video_info(Parser& parser, task_desktop& shell, const runtime_settings& settings);

}  // namespace gf
