// The add-task command: from a typed address to a started download worker.
#pragma once

#include "glimmerfetch/downloading/Thread.h"

namespace gf {

inline constexpr const char* limit_message = "3 downloads total.";
inline constexpr const char* placeholder_title = "Grabing, stand by please...";

// Runs one add-task attempt on the GUI thread. Ends silently without an identifier, after the
// retrieval's own message when it fails, and without a task when no format is chosen.
void NewURLClick(task_environment& env);

}  // namespace gf
