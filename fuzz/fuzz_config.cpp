// Any bytes as the configuration file. Besides memory safety: whatever loads, once written by the
// program, must read back to the same five values, the added settings as the program read them, and
// rewrite to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "glimmerfetch/config/Config_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  gf::config_map map;
  if (gf::read_config_file(in, map) != gf::read_status::ok) return 0;

  std::ostringstream first;
  gf::write_config_file(map, first);
  std::istringstream again(first.str());
  gf::config_map back;
  if (gf::read_config_file(again, back) != gf::read_status::ok) std::abort();
  for (const char* key : {"using_proxy", "proxy", "save_folder", "list_maximum", "log_out"}) {
    std::string expected = map[key];
    for (char& c : expected)
      if (c == '\n') c = ' ';
    if (back[key] != expected) std::abort();
  }
  for (const gf::number_setting& s :
       {gf::max_downloads_setting, gf::retry_times_setting, gf::connections_setting}) {
    if (back[s.key] != gf::setting_text(gf::setting_value(map, s))) std::abort();
  }
  if (back[gf::queue_downloads_setting.key] !=
      gf::setting_text(gf::setting_value(map, gf::queue_downloads_setting)))
    std::abort();
  std::ostringstream second;
  gf::write_config_file(back, second);
  if (second.str() != first.str()) std::abort();

  gf::runtime_settings settings;
  gf::derive_runtime_settings(map, settings);
  return 0;
}
