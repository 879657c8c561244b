/*
 * Finds the user's home and documents folders from the environment and the XDG user-dirs file, and
 * looks up environment entries by name without regard to case by walking environ directly.
 */
#include "glimmerfetch/platform/folders.h"

#include <cstdlib>
#include <fstream>

#include "glimmerfetch/platform/text.h"

// getenv matches names exactly, so environment_value walks this array itself to compare names
// without case.
extern char** environ;

namespace gf::platform {
namespace {

bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// An unset variable and an empty one both give "", and callers treat them alike.
std::string exact_environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents", where only a
// leading $HOME is expanded.
std::string documents_from_user_dirs(const std::string& home) {
  std::string config = exact_environment_value("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
  std::string line;
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    // Only a line that starts exactly with the key counts; commented or indented lines are
    // skipped.
    if (line.compare(0, key.size(), key) != 0) continue;
    const std::size_t end = line.find('"', key.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(key.size(), end - key.size());
    // E.g. "$HOME/Docs" with home "/home/u" gives "/home/u/Docs"; an empty or relative value gives
    // "", so documents_folder falls back to home + "/Documents".
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
      return {};  // only absolute or $HOME-relative paths
    return value;
  }
  return {};
}

}  // namespace

std::string profile_folder() {
  return exact_environment_value("HOME");
}

std::string documents_folder() {
  if (std::string dir = exact_environment_value("XDG_DOCUMENTS_DIR"); !dir.empty()) return dir;
  const std::string home = profile_folder();
  if (home.empty()) return {};
  if (std::string dir = documents_from_user_dirs(home); !dir.empty()) return dir;
  return home + "/Documents";
}

std::optional<std::string> environment_value(std::string_view name) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::size_t eq = text.find('=');
    // The first matching entry in environ wins, so of "PATH" and "Path" the earlier one is
    // returned.
    if (eq != std::string_view::npos && same_without_case(text.substr(0, eq), name))
      return std::string(text.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace gf::platform
