// Replacing a file whole, so that a crash leaves either the old file or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace gf::tasks {

// Writes `text` to a new file beside `path`, flushes it to the disk and renames it over `path`.
// False when any step fails; `path` is then as it was and no temporary file is left behind.
bool replace_file(const std::string& path, std::string_view text);

}  // namespace gf::tasks
