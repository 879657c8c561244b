#include "glimmerfetch/downloading/texts.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeText, BytesKilobytesAndMegabytesWithLeadingDigitsOfTheRemainder) {
  const struct {
    std::int32_t size;
    const char* text;
  } cases[] = {
      {1, "1 Bytes"},
      {1024, "1024 Bytes"},
      {1025, "1.1 KB"},
      {1031, "1.7 KB"},
      {1536, "1.51 KB"},
      {2047, "1.10 KB"},
      {1048575, "1023.10 KB"},
      {1048576, "1048576 Bytes"},
      {1048577, "1.1 MB"},
      {1500000, "1.50 MB"},
      {3000000, "2.90 MB"},
      {10485760, "10.0 MB"},
      {123456789, "117.80 MB"},
      {1024 + 990, "1.0 KB"},  // 990 rounds 9 up to 10: the digits collapse to 0
      {2147483647, "2047.10 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::size_text(c.size), c.text) << c.size;
}

TEST(LengthLine, SecondsBelowAMinuteThenMinutesDotSeconds) {
  const struct {
    std::int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "Time: 0 Seconds"},    {59, "Time: 59 Seconds"},   {60, "Time: 1.0 Minutes"},
      {61, "Time: 1.1 Minutes"}, {125, "Time: 2.5 Minutes"}, {600, "Time: 10.0 Minutes"},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::length_line(c.seconds), c.text) << c.seconds;
}

TEST(ChoiceLine, CodecsShownUnlessTheStreamHasNone) {
  EXPECT_EQ(gf::choice_line("video:webm", "vp8.0,+vorbis", "1280x720"),
            "video:webm , vp8.0,+vorbis , 1280x720");
  EXPECT_EQ(gf::choice_line("video:x-flv", "no codec format", "320x240"), "video:x-flv , 320x240");
}

}  // namespace
