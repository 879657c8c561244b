// The user's places and the process environment as the desktop defines them.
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

}  // namespace gf::platform
