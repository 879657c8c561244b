// Asking the service for a video's information and turning the answer into a record.
#pragma once

#include <cstdint>

#include "glimmerfetch/downloading/Thread.h"

namespace gf {

// Outcome of the last retrieval: 1 filled and finished, -1 failed, 0 before a retrieval has run.
extern int32_t retrieval_state;
// The record of the current add-task attempt. GUI thread only, like the retrieval itself.
extern data_pack* current_info;

inline constexpr const char* network_error_message = "Network error. check your network first.";
inline constexpr const char* bad_response_message = "Bad information response\n";
inline constexpr const char* not_open_message = "this video may not be open\n";
inline constexpr const char* retrieving_text = "Retrieving video information...";

// Fills `pack` for `parser.video_id` and sets retrieval_state; a failure is shown once through
// env.shell. Waits for the answer through env.shell.wait_for; a cancelled wait fails silently.
void retrieve_video_info(Parser& parser, data_pack& pack, task_environment& env);

}  // namespace gf
