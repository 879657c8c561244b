/*
 * Checks the text helpers for sizes, running times, transfer progress and format choices against
 * fixed strings; tables of inputs drive the first three tests, and each mismatch reports the input
 * that caused it.
 */
#include "glimmerfetch/downloading/texts.h"

#include <gtest/gtest.h>

namespace {

// The unit follows strict bounds: sizes up to 1024 stay in bytes, 1025 to 1048575 are KB, and
// sizes above 1048576 are MB, so exactly 1048576 falls back to bytes, while a larger exact
// multiple such as 10485760 still reads 10.0 MB.
TEST(SizeText, BytesKilobytesAndMegabytesWithLeadingDigitsOfTheRemainder) {
  const struct {
    std::int64_t size;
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
      {4831838208, "4608.0 MB"},              // past 2^32: the megabytes simply grow
      {4831838208 + 1048575, "4608.10 MB"},
      {9223372036854775807, "8796093022207.10 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::size_text(c.size), c.text) << c.size;
}

// Below 60 the seconds are shown whole; from 60 on, 125 s becomes 2 minutes and 5 seconds written
// 2.5, with the seconds unpadded.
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

// Time left is rounded up: the third case leaves 2048 MB plus one byte at 1 MB/s, which is 2049 s,
// printed 34:09; a zero speed prints --:--.
TEST(ProgressText, BytesSpeedAndTimeLeft) {
  constexpr std::int64_t mb = 1024 * 1024;
  const struct {
    gf::task_figures figures;
    const char* text;
  } cases[] = {
      {{27, 12 * mb + 314573, 45 * mb, 2 * mb + 104858}, "12.3 MB of 45.0 MB, 2.1 MB/s, 0:16 left"},
      {{0, 0, 512 * 1024, 0}, "0.0 KB of 512.0 KB, 0.0 KB/s, --:-- left"},  // no speed yet
      {{50, 2048 * mb, 4096 * mb + 1, mb}, "2048.0 MB of 4096.0 MB, 1.0 MB/s, 34:09 left"},
      {{1, 10 * mb, 8000 * mb, 512 * 1024}, "10.0 MB of 8000.0 MB, 512.0 KB/s, 4:26:20 left"},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::progress_text(c.figures), c.text);
}

// The codec part is left out when the codec text is "no codec format".
TEST(ChoiceLine, CodecsShownUnlessTheStreamHasNone) {
  EXPECT_EQ(gf::choice_line("video:webm", "vp8.0,+vorbis", "1280x720"),
            "video:webm , vp8.0,+vorbis , 1280x720");
  EXPECT_EQ(gf::choice_line("video:x-flv", "no codec format", "320x240"), "video:x-flv , 320x240");
}

}  // namespace
