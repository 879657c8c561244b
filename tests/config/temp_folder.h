// A fresh folder under the system's temporary folder for each test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gf::test {

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer and creates a uniquely named
    // directory. A null return fails the test in SetUp.
    std::string pattern = (std::filesystem::temp_directory_path() / "gf-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are added back first so that a test which restricted the folder can still have
    // it removed. The error_code overloads keep TearDown from throwing.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(folder, ec);
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }

  // A missing file gives an empty string, because the stream fails and both iterators compare
  // equal.
  static std::string read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream creates or truncates the file and closes it at the end of the statement.
  static void write_bytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  std::string folder;
};

}  // namespace gf::test
