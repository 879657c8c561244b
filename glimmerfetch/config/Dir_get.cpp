/*
 * Converts save-folder values between their macro form and real paths. resolve_folder_macro puts a
 * place in for one macro word and reports which word it was, and to_folder_macro turns a chosen
 * path back into that form. Both take the places from a folder_places that the caller fills, or,
 * in their one-argument forms, ask the platform for them through special_folder_path and
 * environment_value.
 */
#include "glimmerfetch/config/Dir_get.h"

#include "glimmerfetch/platform/folders.h"

namespace gf {
namespace {

// Keeps the text before `at`, then the replacement, then everything after the replaced stretch:
// "DOCUMENTS/v", 0, 9, "/home/u/Docs" gives "/home/u/Docs/v".
std::string replace_first(std::string_view text, std::size_t at, std::size_t length,
                          std::string_view replacement) {
  std::string out(text.substr(0, at));
  out.append(replacement);
  out.append(text.substr(at + length));
  return out;
}

}  // namespace

std::string special_folder_path(std::uint16_t folder_id) {
  switch (folder_id) {
    case csidl_personal:
      return platform::documents_folder();
    case csidl_profile:
      return platform::profile_folder();
    default:
      return {};
  }
}

std::string environment_value(std::string_view name) {
  if (auto value = platform::environment_value(name)) return *std::move(value);
  std::string lower(name);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower != "temp") return {};
  // Unix names the temporary folder differently; a folder macro must still resolve somewhere.
  if (auto tmpdir = platform::environment_value("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
  return "/tmp";
}

folder_places current_folder_places() {
  return {special_folder_path(csidl_personal), environment_value("temp"), special_folder_path(csidl_profile)};
}

folder_resolution resolve_folder_macro(std::string_view value, const folder_places& places) {
  struct macro {
    std::string_view word;
    int code;
    const std::string& place;
  };
  const macro macros[] = {{"DOCUMENTS", macro_documents, places.documents},
                          {"TEMP", macro_temp, places.temp},
                          {"USER", macro_user, places.profile}};
  // The first word in this order wins, not the earliest one in the text: "TEMP/DOCUMENTS" matches
  // DOCUMENTS, and only that word is replaced.
  for (const macro& m : macros) {
    if (const std::size_t at = value.find(m.word); at != std::string_view::npos)
      return {m.code, replace_first(value, at, m.word.size(), m.place)};
  }
  return {macro_none, std::string(value)};
}

folder_resolution resolve_folder_macro(std::string_view value) {
  // Only the place that the value names is looked up, as each lookup may touch the file system.
  folder_places places;
  // These tests run in the same order as the loop, so the place that is looked up is the one the
  // loop will put in, and the other places stay empty.
  if (value.find("DOCUMENTS") != std::string_view::npos)
    places.documents = special_folder_path(csidl_personal);
  else if (value.find("TEMP") != std::string_view::npos)
    places.temp = environment_value("temp");
  else if (value.find("USER") != std::string_view::npos)
    places.profile = special_folder_path(csidl_profile);
  return resolve_folder_macro(value, places);
}

std::string to_folder_macro(std::string_view path, const folder_places& places) {
  // Profile comes before documents, so with profile "/home/u" and documents "/home/u/Documents"
  // the path "/home/u/Documents/v" becomes "USER/Documents/v".
  const std::pair<const std::string&, std::string_view> order[] = {
      {places.temp, "TEMP"}, {places.profile, "USER"}, {places.documents, "DOCUMENTS"}};
  for (const auto& [place, word] : order) {
    // An empty place would be found at position 0, which would put its word in front of any path.
    if (place.empty()) continue;
    if (const std::size_t at = path.find(place); at != std::string_view::npos)
      return replace_first(path, at, place.size(), word);
  }
  return std::string(path);
}

std::string to_folder_macro(std::string_view path) {
  return to_folder_macro(path, current_folder_places());
}

}  // namespace gf
