// The add-task command and its one-step sibling: from a typed address, or from a task that broke off,
// to a download handed to the session.
#pragma once

#include "glimmerfetch/downloading/task_session.h"

namespace gf {

// Runs one add-task attempt on the GUI thread and hands the chosen download to the session. Past the
// limit with the queue off it is refused before any dialog. Ends silently without an identifier, after
// the retrieval's own message when it fails, and without a task when no format is chosen.
void NewURLClick(task_session& session);

// Resumes task `id` in one step: asks for its video's information again and starts the stream with the
// same format line into the same folder and name, without a dialog; a format line no longer offered
// opens the format selection as a new attempt would. Nothing happens when the task cannot be resumed.
void resume_task(task_session& session, task_id id);

}  // namespace gf
