/*
 * Checks to_local_text, which passes valid UTF-8 through and replaces each byte of an invalid or
 * cut sequence with one '?'. Overlong forms, surrogates and values past the last code point
 * therefore turn into as many marks as they have bytes.
 */
#include "glimmerfetch/platform/text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

TEST(ToLocalText, KeepsValidUtf8AndMarksEveryInvalidByte) {
  const Case cases[] = {
      {"ascii", "Hello, world", "Hello, world"},
      {"two and three byte letters", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"four byte letter", "\xF0\x9F\x8E\xA5", "\xF0\x9F\x8E\xA5"},
      {"lone continuation", "a\x80z", "a?z"},
      {"latin-1 byte", "caf\xE9", "caf?"},
      {"cut sequence at the end", "ab\xE2\x82", "ab??"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"above the last code point", "\xF4\x90\x80\x80", "????"},
      {"empty", "", ""},
      // Long ASCII runs are skipped a word at a time: what follows them, at and across a word's end.
      {"invalid byte after a word", "12345678\x80z", "12345678?z"},
      {"letter across a word's end", "1234567\xC3\xA9 and more", "1234567\xC3\xA9 and more"},
      {"invalid byte late in a long title", "Lecture 12: Fourier transforms\xFF", "Lecture 12: Fourier transforms?"},
      {"cut sequence after words", "0123456789abcdef\xE2\x82", "0123456789abcdef??"},
  };
  for (const Case& c : cases) EXPECT_EQ(gf::platform::to_local_text(c.in), c.out) << c.name;
}

}  // namespace
