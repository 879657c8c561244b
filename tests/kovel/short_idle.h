// A temporary folder for tests whose runs go silent: the library gives up after one second of silence
// instead of two minutes, and the limit is put back afterwards.
#pragma once

#include <chrono>

#include "kovel/internal.h"
#include "tests/support/temp_folder.h"

namespace kovel_test {

class ShortIdleTest : public gf::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kovel::set_idle_limit(std::chrono::seconds(1));
  }
  void TearDown() override {
    kovel::set_idle_limit(std::chrono::seconds(120));
    TempFolderTest::TearDown();
  }
};

}  // namespace kovel_test
