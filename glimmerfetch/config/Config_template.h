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
// which is how every consumer sees a missing setting. The program holds the one instance,
// `settings_map`, for the whole run; the options dialog edits it.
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

// Settings that came after the template. Each reads as its fallback when its key is absent or its value
// is out of range or not a whole number (flags: not exactly "true" or "false").
struct number_setting {
  const char* key;
  int minimum;
  int maximum;
  int fallback;
};
struct flag_setting {
  const char* key;
  bool fallback;
};
inline constexpr number_setting max_downloads_setting{"max_downloads", 1, 10, 3};
inline constexpr flag_setting queue_downloads_setting{"queue_downloads", false};
inline constexpr number_setting retry_times_setting{"retry_times", 0, 10, 0};
inline constexpr number_setting connections_setting{"connections", 1, 16, 1};

int setting_value(const config_map& map, const number_setting& setting);
bool setting_value(const config_map& map, const flag_setting& setting);
// The text the file holds for a value.
std::string setting_text(int value);
std::string setting_text(bool value);

// Writes the ten-line template with the values of the five keys (looking them up, so absent keys are
// inserted empty), then the line "# added settings" and the added settings in the order above, each
// with its value as read (so a value read as its fallback is written as that). Every line ends in
// CR LF. Other keys are not written. An LF inside a value is written as a space, since it would split
// the line and make the file unreadable at the next start.
void write_config_file(config_map& map, std::ostream& out);

// Writes the map into "<start_folder>/GlimmerFetch.conf", replacing the file atomically. Returns false
// when the file could not be written (the options dialog says nothing then and keeps its values).
bool save_config(const std::string& start_folder, config_map& map);

// The settings the rest of the program reads, derived from the map. Written on the GUI thread; every
// accessor may be called from any thread: the texts are copied out under a lock, the rest is atomic.
class runtime_settings {
 public:
  std::string runtime_proxy() const;  // empty: no proxy
  void set_runtime_proxy(std::string proxy);

  std::string save_folder_path() const;
  int save_folder_macro() const;  // macro_documents .. macro_none
  void set_save_folder(folder_resolution folder);

  bool log_enabled() const { return log_enabled_.load(std::memory_order_relaxed); }
  void set_log_enabled(bool on) { log_enabled_.store(on, std::memory_order_relaxed); }

  // The added settings. A setter keeps its value inside the setting's range.
  int max_downloads() const { return max_downloads_.load(std::memory_order_relaxed); }
  void set_max_downloads(int n);
  bool queue_downloads() const { return queue_downloads_.load(std::memory_order_relaxed); }
  void set_queue_downloads(bool on) { queue_downloads_.store(on, std::memory_order_relaxed); }
  int retry_times() const { return retry_times_.load(std::memory_order_relaxed); }
  void set_retry_times(int n);
  int connections() const { return connections_.load(std::memory_order_relaxed); }
  void set_connections(int n);

 private:
  mutable std::mutex lock_;
  std::string runtime_proxy_;
  std::string save_folder_path_;
  int save_folder_macro_ = 0;
  std::atomic<bool> log_enabled_{false};
  std::atomic<int> max_downloads_{max_downloads_setting.fallback};
  std::atomic<bool> queue_downloads_{queue_downloads_setting.fallback};
  std::atomic<int> retry_times_{retry_times_setting.fallback};
  std::atomic<int> connections_{connections_setting.fallback};
};

// Derives every runtime setting from the map: the proxy is on only when "using_proxy" is exactly
// "true", the save folder is "save_folder" resolved, logging is on only when "log_out" is exactly "true",
// and the added settings as setting_value reads them.
void derive_runtime_settings(config_map& map, runtime_settings& settings);
// Only the added settings.
void derive_added_settings(const config_map& map, runtime_settings& settings);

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
