// The add-task command: from a typed address to a started download worker.
#pragma once

#include "glimmerfetch/downloading/worker.h"

namespace gf {

inline constexpr const char* limit_message = "3 downloads total.";

// Runs one add-task attempt on the GUI thread and hands the chosen download to start_download. Ends
// silently without an identifier, after the retrieval's own message when it fails, and without a task
// when no format is chosen.
void NewURLClick(task_environment& env);

}  // namespace gf
