// The user's places and the process environment as the desktop defines them, and safe file writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gf::platform {

// XDG_DOCUMENTS_DIR from the environment, else from the user's user-dirs.dirs, else $HOME/Documents;
// empty when no home folder is known.
std::string documents_folder();

// $HOME; empty when unset.
std::string profile_folder();

// The value of the first environment entry whose name equals `name` without regard to case.
std::optional<std::string> environment_value(std::string_view name);

// Replaces the file at `path` with `bytes` so that a crash leaves either the old or the new file:
// a temporary file beside it is written, flushed to disk and renamed over it. Keeps the old file's
// permissions. Returns false when any step fails; the old file is then untouched.
bool write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace gf::platform
