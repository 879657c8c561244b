// Saving the program's own files.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gf::platform {

// Replaces the file at `path` with `bytes` so that a crash leaves either the old or the new file: a
// temporary file beside it is written, flushed to disk and renamed over it, keeping the old file's
// permissions. False when any step fails; the old file is then untouched and no temporary file stays.
bool write_file_atomically(const std::string& path, std::string_view bytes);

// Removes what saves cut short by a crash left in `folder`: temporary files "<name>.tmp-<pid>-<n>" of
// the given names whose process has ended (a killed process that its parent has not waited for yet
// counts as ended). Files of a running process and every other name stay. Returns how many files were
// removed.
int remove_stale_temporaries(const std::string& folder, std::initializer_list<std::string_view> names);

// The same for the program's own files in its start folder: the list file, the log page and the
// configuration file. Called once at start-up, by the one program that holds the folder and before it
// saves anything, so no save can be under way there: every such temporary goes, whatever process number
// it names. That number may since belong to another process, or, in a sandbox that gives each start the
// same number, to this one.
int remove_stale_temporaries(const std::string& start_folder);

}  // namespace gf::platform
