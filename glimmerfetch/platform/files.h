// Saving the program's own files.
#pragma once

#include <string>
#include <string_view>

namespace gf::platform {

// Replaces the file at `path` with `bytes` so that a crash leaves either the old or the new file: a
// temporary file beside it is written, flushed to disk and renamed over it, keeping the old file's
// permissions. False when any step fails; the old file is then untouched and no temporary file stays.
bool write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace gf::platform
