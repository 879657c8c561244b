#include "glimmerfetch/config/Config_template.h"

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
  if (first == std::string::npos) {
    text.clear();
  } else {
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
    if (line.empty() || line[0] == '\r') continue;
    trim_blanks(line);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return read_status::malformed;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    map[std::move(trim_blanks(key))] = std::move(trim_blanks(value));
  }
  return read_status::ok;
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

  std::string bytes;
  bytes.reserve(text.size() + 10);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool save_config(const std::string& start_folder, config_map& map) {
  std::ostringstream text(std::ios::binary);
  write_config_file(map, text);
  return platform::write_file_atomically(config_file_path(start_folder), text.view());
}

std::string runtime_settings::runtime_proxy() const {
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

void derive_runtime_settings(config_map& map, runtime_settings& settings) {
  const bool proxy_on = map["using_proxy"] == "true";
  settings.set_runtime_proxy(proxy_on ? map["proxy"] : std::string());
  settings.set_save_folder(resolve_folder_macro(map["save_folder"]));
  settings.set_log_enabled(map["log_out"] == "true");
}

config_load_result load_config(const std::string& start_folder, config_map& map, runtime_settings& settings,
                               desktop& shell) {
  const std::string path = config_file_path(start_folder);
  std::ifstream in;
  // A folder of that name opens on Linux but reads as nothing; it is no configuration file.
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    shell.show_message(config_missing_message, application_title, message_icon::none);
    return {true, 0};
  }
  if (read_config_file(in, map) == read_status::malformed || in.bad()) {
    shell.show_message(config_error_message, application_title, message_icon::none);
    return {true, 0};
  }
  in.close();
  derive_runtime_settings(map, settings);
  return {};
}

}  // namespace gf
