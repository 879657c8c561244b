/*
 * Turns the configuration file's text into a key-to-value map and back, and derives the runtime
 * settings from that map. read_config_file fills the map line by line; setting_value reads the
 * added settings from it with range checks and fallbacks. write_config_file rebuilds the fixed
 * template from the map with CR LF endings, and save_config hands those bytes to an atomic file
 * write. At start-up load_config reads the file, shows a message and asks the caller to end when
 * the file is missing or malformed, and otherwise calls derive_runtime_settings.
 */
#include "glimmerfetch/config/Config_template.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "glimmerfetch/desktop.h"
#include "glimmerfetch/platform/files.h"

namespace gf {

std::string config_file_path(const std::string& start_folder) {
  return start_folder + "/" + config_file_name;
}

std::string& trim_blanks(std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // A text that is empty or holds only blanks becomes empty.
  if (first == std::string::npos) {
    text.clear();
  } else {
    // The tail is cut before the head so that `first` stays valid: for "  ab \t" first is 2, the
    // tail cut leaves "  ab", and erasing two characters gives "ab".
    text.erase(text.find_last_not_of(" \t") + 1);
    text.erase(0, first);
  }
  return text;
}

read_status read_config_file(std::istream& in, config_map& map) {
  std::string line;
  while (std::getline(in, line)) {
    // The file is text; a NUL ends a line's text as it always has.
    if (const std::size_t nul = line.find('\0'); nul != std::string::npos) line.erase(nul);
    // A line holding only a CR, which is an empty line of a CR LF file, is skipped here because
    // trimming keeps the CR and the line would otherwise fail for lack of an '='.
    if (line.empty() || line[0] == '\r') continue;
    trim_blanks(line);
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits the line, so a value may itself hold '=': "proxy = a=b" stores "a=b"
    // under "proxy".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return read_status::malformed;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    // The CR of a CR LF ending is dropped before trimming, since trim_blanks keeps CR: a value "x
    // \r" becomes "x ", then "x".
    if (!value.empty() && value.back() == '\r') value.pop_back();
    map[std::move(trim_blanks(key))] = std::move(trim_blanks(value));
  }
  return read_status::ok;
}

int setting_value(const config_map& map, const number_setting& setting) {
  const auto it = map.find(setting.key);
  if (it == map.end()) return setting.fallback;
  std::string_view text = it->second;
  if (text.starts_with('+')) text.remove_prefix(1);  // from_chars takes a "-" but not a "+"
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, overflow and trailing characters all read as the fallback; "12abc" and
  // "99999999999" both give it.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return setting.fallback;
  // Out-of-range values fall back instead of being clamped: max_downloads "11" is outside 1..10
  // and reads as 3.
  return value < setting.minimum || value > setting.maximum ? setting.fallback : value;
}

bool setting_value(const config_map& map, const flag_setting& setting) {
  const auto it = map.find(setting.key);
  // Only exact lowercase text counts, so "True" reads as the fallback.
  if (it == map.end() || (it->second != "true" && it->second != "false")) return setting.fallback;
  return it->second == "true";
}

std::string setting_text(int value) {
  return std::to_string(value);
}

std::string setting_text(bool value) {
  return value ? "true" : "false";
}

void write_config_file(config_map& map, std::ostream& out) {
  const auto value = [&map](const char* key) {
    std::string v = map[key];
    for (char& c : v)
      if (c == '\n') c = ' ';
    return v;
  };
  std::string text;
  text += "# GlimmerFetch configurate file. by Tallowmere 2011\n";
  text += "using_proxy = " + value("using_proxy") + "\n";
  text += "# if using_proxy = false then proxy line will be ignored.\n";
  text += "proxy = " + value("proxy") + "\n";
  text += "# we now support 3 system macro folders: DOCUMENTS , TEMP, and USER\n";
  text +=
      "# the DOCUMENTS points to \"my documents\", TEMP points to user's temporary folder, USER points "
      "to windows USER profile\n";
  text += "save_folder = " + value("save_folder") + "\n";
  text += "# the line of below is setting for capability of GlimmerFetch's list window.\n";
  text += "list_maximum = " + value("list_maximum") + "\n";
  text += "log_out = " + value("log_out") + "\n";
  text += "# added settings\n";
  const auto line = [&text](const char* key, const std::string& v) { text += key + (" = " + v) + "\n"; };
  // Each added setting is written as setting_value reads it, so a bad value is written as its
  // fallback and the file reads back to the same values.
  line(max_downloads_setting.key, setting_text(setting_value(map, max_downloads_setting)));
  line(queue_downloads_setting.key, setting_text(setting_value(map, queue_downloads_setting)));
  line(retry_times_setting.key, setting_text(setting_value(map, retry_times_setting)));
  line(connections_setting.key, setting_text(setting_value(map, connections_setting)));

  std::string bytes;
  // The template ends fifteen lines, so sixteen extra bytes cover every CR added below; values
  // carry no LF after the replacement above.
  bytes.reserve(text.size() + 16);  // a CR for each line
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool save_config(const std::string& start_folder, config_map& map) {
  // A binary stream keeps the CR LF bytes unchanged, and view() hands over the buffer without
  // building another string.
  std::ostringstream text(std::ios::binary);
  write_config_file(map, text);
  return platform::write_file_atomically(config_file_path(start_folder), text.view());
}

std::string runtime_settings::runtime_proxy() const {
  // Each text is copied out under the lock, so a reader on another thread never sees a string
  // while it is being assigned.
  std::lock_guard guard(lock_);
  return runtime_proxy_;
}

void runtime_settings::set_runtime_proxy(std::string proxy) {
  std::lock_guard guard(lock_);
  runtime_proxy_ = std::move(proxy);
}

std::string runtime_settings::save_folder_path() const {
  std::lock_guard guard(lock_);
  return save_folder_path_;
}

int runtime_settings::save_folder_macro() const {
  std::lock_guard guard(lock_);
  return save_folder_macro_;
}

void runtime_settings::set_save_folder(folder_resolution folder) {
  std::lock_guard guard(lock_);
  save_folder_macro_ = folder.macro;
  save_folder_path_ = std::move(folder.path);
}

namespace {

// The setters clamp instead of falling back: set_connections(20) stores 16 and
// set_max_downloads(0) stores 1.
int clamped(int n, const number_setting& setting) {
  return std::clamp(n, setting.minimum, setting.maximum);
}

}  // namespace

void runtime_settings::set_max_downloads(int n) {
  max_downloads_.store(clamped(n, max_downloads_setting), std::memory_order_relaxed);
}

void runtime_settings::set_retry_times(int n) {
  retry_times_.store(clamped(n, retry_times_setting), std::memory_order_relaxed);
}

void runtime_settings::set_connections(int n) {
  connections_.store(clamped(n, connections_setting), std::memory_order_relaxed);
}

void derive_runtime_settings(config_map& map, runtime_settings& settings) {
  // operator[] inserts absent keys as empty text, so a missing "using_proxy" or "log_out" reads as
  // off; this is why the map is not const.
  const bool proxy_on = map["using_proxy"] == "true";
  settings.set_runtime_proxy(proxy_on ? map["proxy"] : std::string());
  settings.set_save_folder(resolve_folder_macro(map["save_folder"]));
  settings.set_log_enabled(map["log_out"] == "true");
  derive_added_settings(map, settings);
}

void derive_added_settings(const config_map& map, runtime_settings& settings) {
  settings.set_max_downloads(setting_value(map, max_downloads_setting));
  settings.set_queue_downloads(setting_value(map, queue_downloads_setting));
  settings.set_retry_times(setting_value(map, retry_times_setting));
  settings.set_connections(setting_value(map, connections_setting));
}

config_load_result load_config(const std::string& start_folder, config_map& map, runtime_settings& settings,
                               desktop& shell) {
  const std::string path = config_file_path(start_folder);
  std::ifstream in;
  // A folder of that name opens on Linux but reads as nothing; it is no configuration file.
  std::error_code ec;
  // With the error_code overload a failed check returns false, and the open is still tried.
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    shell.show_message(config_missing_message, application_title, message_icon::none);
    // A missing file ends the process with exit code 0.
    return {true, 0};
  }
  // Only badbit is checked, because getline sets failbit at the end of every file; a read error
  // and a malformed line show the same message.
  if (read_config_file(in, map) == read_status::malformed || in.bad()) {
    shell.show_message(config_error_message, application_title, message_icon::none);
    return {true, 0};
  }
  in.close();
  // Settings are derived only after a full read, so after a malformed file they keep their
  // defaults even though the map holds the lines before the bad one.
  derive_runtime_settings(map, settings);
  // The empty result has end_process false, so start-up goes on.
  return {};
}

}  // namespace gf
