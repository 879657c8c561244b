// Saving the program's own files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace gf::platform {

// Replaces the file at `path` with `bytes` so that a crash leaves either the old or the new file: a
// temporary file beside it is written, flushed to disk and renamed over it, keeping the old file's
// permissions. False when any step fails; the old file is then untouched and no temporary file stays.
bool write_file_atomically(const std::string& path, std::string_view bytes);

// Which file a path names at a moment: a save replaces a file by renaming a new one over it, and the
// new one differs in identity even where its size and time are the same.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const file_identity&, const file_identity&) = default;
};
// None when nothing is there (or it cannot be looked at).
std::optional<file_identity> identity_of(const std::string& path);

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
