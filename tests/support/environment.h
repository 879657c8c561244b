// A temporary-folder test that may also set environment variables; the old values come back after it.
#pragma once

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace gf::test {

class EnvironmentTest : public TempFolderTest {
 protected:
  // Sets `name` to `value`, or removes it when `value` is nullptr.
  void set(const std::string& name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }
  void set(const std::string& name, const std::string& value) { set(name, value.c_str()); }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    TempFolderTest::TearDown();
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace gf::test
