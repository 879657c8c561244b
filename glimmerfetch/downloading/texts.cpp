#include "glimmerfetch/downloading/texts.h"

namespace gf {
namespace {

// The two leading digits of a byte remainder, the second rounded into the first.
std::string fraction_digits(std::int32_t remainder) {
  const std::string digits = std::to_string(remainder);
  if (digits.size() < 2) return digits;
  int first = digits[0] - '0';
  int second = digits[1] - '0';
  if (second >= 5) {
    second = 0;
    ++first;
    if (first == 10) return "0";
  }
  return std::to_string(first * 10 + second);  // "10" for 1 and 0 keeps no leading zero
}

}  // namespace

std::string size_text(std::int32_t size) {
  constexpr std::int32_t kib = 1024;
  constexpr std::int32_t mib = 1024 * 1024;
  if (size <= kib || size == mib) return std::to_string(size) + " Bytes";
  if (size < mib) return std::to_string(size / kib) + "." + fraction_digits(size % kib) + " KB";
  return std::to_string(size / mib) + "." + fraction_digits(size % mib) + " MB";
}

std::string length_line(std::int32_t length_seconds) {
  if (length_seconds < 60) return "Time: " + std::to_string(length_seconds) + " Seconds";
  return "Time: " + std::to_string(length_seconds / 60) + "." + std::to_string(length_seconds % 60) +
         " Minutes";
}

std::string choice_line(const std::string& type, const std::string& codecs, const std::string& resolution) {
  if (codecs == "no codec format") return type + " , " + resolution;
  return type + " , " + codecs + " , " + resolution;
}

}  // namespace gf
