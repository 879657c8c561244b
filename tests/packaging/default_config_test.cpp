// The GlimmerFetch.conf that the package installs and the launcher copies on first start: the template
// exactly as the program writes it, with the Linux defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "glimmerfetch/config/Config_template.h"

namespace {

std::string read_bytes(const char* file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DefaultConfiguration, IsTheTemplateWithTheLinuxDefaults) {
  const std::string bytes = read_bytes(GF_DEFAULT_CONFIG);
  ASSERT_FALSE(bytes.empty());
  std::istringstream in(bytes);
  gf::config_map map;
  ASSERT_EQ(gf::read_config_file(in, map), gf::read_status::ok);
  EXPECT_EQ(map.size(), 9u);
  EXPECT_EQ(map["using_proxy"], "false");
  EXPECT_EQ(map["proxy"], "http://127.0.0.1:8080");
  EXPECT_EQ(map["save_folder"], "DOCUMENTS/GlimmerFetch");
  EXPECT_EQ(map["list_maximum"], "100");
  EXPECT_EQ(map["log_out"], "true");
  EXPECT_EQ(map["max_downloads"], "3");
  EXPECT_EQ(map["queue_downloads"], "false");
  EXPECT_EQ(map["retry_times"], "0");
  EXPECT_EQ(map["connections"], "1");

  // Byte for byte what Options > Apply would write, so the first save changes no line.
  std::ostringstream out;
  gf::write_config_file(map, out);
  EXPECT_EQ(out.str(), bytes);
}

}  // namespace
