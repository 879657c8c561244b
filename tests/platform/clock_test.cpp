/*
 * Checks that local_time_text renders a local time as month/day/year then hours:minutes:seconds,
 * each field zero-padded to two digits.
 */
#include "glimmerfetch/platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(LocalTimeText, TwoDigitFieldsAndFourDigitYear) {
  std::tm parts{};
  parts.tm_year = 2027 - 1900;
  parts.tm_mon = 0;
  parts.tm_mday = 5;
  parts.tm_hour = 7;
  parts.tm_min = 3;
  parts.tm_sec = 9;
  // -1 lets mktime decide daylight saving, so the local fields come back unchanged.
  parts.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&parts));
  EXPECT_EQ(gf::platform::local_time_text(when), "01/05/2027 07:03:09");
}

}  // namespace
