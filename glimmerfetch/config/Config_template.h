// The configuration file "GlimmerFetch.conf": reading it into the settings map, writing the map back in
// the shipped template form, loading it at start-up, and the runtime settings derived from it.
#pragma once

#include <atomic>
#include <iosfwd>
#include <mutex>
#include <string>
#include <unordered_map>

#include "glimmerfetch/config/Dir_get.h"

namespace gf {

class desktop;

// Key text to value text. Keys compare exactly; operator[] on an absent key inserts the empty text,
// which is how every consumer sees a missing setting. The options dialog holds the one instance,
// `settings_map`, for the whole run.
using config_map = std::unordered_map<std::string, std::string>;

inline constexpr const char* config_file_name = "GlimmerFetch.conf";
inline constexpr const char* config_missing_message = "config file not exist.";
inline constexpr const char* config_error_message = "configuration file error.";
inline constexpr const char* application_title = "GlimmerFetch";

// "<start_folder>/GlimmerFetch.conf".
std::string config_file_path(const std::string& start_folder);

// Removes leading and trailing spaces and tabs (only those: CR is not a blank) in place.
std::string& trim_blanks(std::string& text);

enum class read_status { ok, malformed };

// Reads setting lines ("key = value"), comment lines ("#" after blanks) and empty lines from `in` up to
// its end into `map`, a later key replacing an earlier one. Lines end in LF or CR LF and may be of any
// length; a NUL ends the text of its line. Stops at the first line that is none of these with
// read_status::malformed, whose message is config_error_message; the lines before it stay in `map`.
read_status read_config_file(std::istream& in, config_map& map);

// Writes the ten-line template with the values of the five keys (looking them up, so absent keys are
// inserted empty), every line ending in CR LF. Other keys are not written. An LF inside a value is
// written as a space, since it would split the line and make the file unreadable at the next start.
void write_config_file(config_map& map, std::ostream& out);

// Writes the map into "<start_folder>/GlimmerFetch.conf", replacing the file atomically. Returns false
// when the file could not be written (the options dialog says nothing then and keeps its values).
bool save_config(const std::string& start_folder, config_map& map);

// The settings the rest of the program reads, derived from the map. Written on the GUI thread; every
// accessor may be called from any thread: the texts are copied out under a lock, the flag is atomic.
class runtime_settings {
 public:
  std::string runtime_proxy() const;  // empty: no proxy
  void set_runtime_proxy(std::string proxy);

  std::string save_folder_path() const;
  int save_folder_macro() const;  // macro_documents .. macro_none
  void set_save_folder(folder_resolution folder);

  bool log_enabled() const { return log_enabled_.load(std::memory_order_relaxed); }
  void set_log_enabled(bool on) { log_enabled_.store(on, std::memory_order_relaxed); }

 private:
  mutable std::mutex lock_;
  std::string runtime_proxy_;
  std::string save_folder_path_;
  int save_folder_macro_ = 0;
  std::atomic<bool> log_enabled_{false};
};

// Derives all four runtime settings from the map: the proxy is on only when "using_proxy" is exactly
// "true", the save folder is "save_folder" resolved, logging is on only when "log_out" is exactly "true".
void derive_runtime_settings(config_map& map, runtime_settings& settings);

// The start-up load: reads "<start_folder>/GlimmerFetch.conf" into `map` and derives `settings`. When the
// file is missing or malformed it shows the message (caption "GlimmerFetch") through `shell` and asks
// the caller to end the process with exit_code before any window is shown.
struct config_load_result {
  bool end_process = false;
  int exit_code = 0;
};
config_load_result load_config(const std::string& start_folder, config_map& map, runtime_settings& settings,
                               desktop& shell);

}  // namespace gf
