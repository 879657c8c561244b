// Conversions between the service's UTF-8 and the program's own byte strings.
#pragma once

#include <string>
#include <string_view>

namespace gf::platform {

// The program's byte strings are UTF-8 too, so "converting" means keeping valid UTF-8 sequences and
// replacing every byte that does not start or continue one by "?".
std::string to_local_text(std::string_view utf8);

}  // namespace gf::platform
