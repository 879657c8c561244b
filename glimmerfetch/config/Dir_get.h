// Folder macros: a save folder may be written relative to the user's documents, temporary or profile
// folder with the words DOCUMENTS, TEMP or USER anywhere in the path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gf {

// Folder identifiers the shell of the original platform used; kept so callers name places the same way.
inline constexpr std::uint16_t csidl_personal = 5;  // documents
inline constexpr std::uint16_t csidl_profile = 40;  // the user's home

// Codes of save_folder_macro.
inline constexpr int macro_documents = 0;
inline constexpr int macro_temp = 1;
inline constexpr int macro_user = 2;
inline constexpr int macro_none = 3;

// The path of a special folder, or the empty text when it is unknown (or the identifier is another one).
std::string special_folder_path(std::uint16_t folder_id);

// The value of the environment variable named `name`, matched without regard to case; the empty text
// when there is none. "temp" falls back to TMPDIR, then "/tmp", so the temporary folder is never empty.
std::string environment_value(std::string_view name);

// The three places a macro stands for. Asked afresh on every call of current_folder_places.
struct folder_places {
  std::string documents;
  std::string temp;
  std::string profile;
};
folder_places current_folder_places();

struct folder_resolution {
  int macro = macro_none;  // save_folder_macro
  std::string path;        // save_folder_path
};

// Replaces the first macro word found (DOCUMENTS, then TEMP, then USER; case-sensitive, first occurrence)
// by its place, adding and removing no separators. A value without one is the path as it stands.
folder_resolution resolve_folder_macro(std::string_view value, const folder_places& places);
folder_resolution resolve_folder_macro(std::string_view value);

// The reverse: the first occurrence of the temporary, then the profile, then the documents folder in
// `path` becomes TEMP, USER or DOCUMENTS. A place that is unknown (empty) is skipped, so it cannot put a
// macro word in front of every path.
std::string to_folder_macro(std::string_view path, const folder_places& places);
std::string to_folder_macro(std::string_view path);

}  // namespace gf
