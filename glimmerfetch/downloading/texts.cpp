/*
 * Turns byte counts, seconds and stream attributes into the texts of a task row: sizes, progress
 * and retry lines built from task_figures, the video length and the stream-choice line. The
 * helpers in the anonymous namespace do the unit scaling and clock formatting that the public
 * functions put together.
 */
#include "glimmerfetch/downloading/texts.h"

#include <cstdio>

namespace gf {
namespace {

// The two leading digits of a byte remainder, the second rounded into the first.
std::string fraction_digits(std::int64_t remainder) {
  // Works on the decimal digits of the remainder, not on a fraction of the unit: 519 gives "51",
  // 158 gives "20" and 990 gives "0", while a one-digit remainder such as 7 comes back as "7".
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

std::string amount_text(std::int64_t bytes) {
  constexpr double mib = 1024.0 * 1024.0;
  char text[48];
  // Below one MiB the amount is shown in KB with one decimal, so 512 gives "0.5 KB" and 2 MiB
  // gives "2.0 MB".
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / mib);
  return text;
}

std::string time_text(std::int64_t seconds) {
  if (seconds < 0) return "--:--";
  char text[48];
  // 3725 gives "1:02:05"; below an hour the minutes are not padded, so 125 gives "2:05".
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::string progress_text(const task_figures& figures) {
  return amount_text(figures.done) + " of " + amount_text(figures.total) + ", " + amount_text(figures.speed) +
         "/s, " + time_text(seconds_left(figures)) + " left";
}

std::string retry_description(const task_figures& figures) {
  return "Broken off at " + std::to_string(figures.percent) + " %; try " + std::to_string(figures.next_try) +
         " of " + std::to_string(figures.tries) + " in " + time_text(figures.retry_in);
}

std::string size_text(std::int64_t size) {
  constexpr std::int64_t kib = 1024;
  constexpr std::int64_t mib = 1024 * 1024;
  // Sizes up to 1024 and exactly 1048576 stay in bytes; 1543 reaches the KB branch as 1 with
  // remainder 519, hence "1.51 KB".
  if (size <= kib || size == mib) return std::to_string(size) + " Bytes";
  if (size < mib) return std::to_string(size / kib) + "." + fraction_digits(size % kib) + " KB";
  return std::to_string(size / mib) + "." + fraction_digits(size % mib) + " MB";
}

std::string length_line(std::int32_t length_seconds) {
  if (length_seconds < 60) return "Time: " + std::to_string(length_seconds) + " Seconds";
  // The seconds are not padded, so 125 gives "2.5" and 65 gives "1.5".
  return "Time: " + std::to_string(length_seconds / 60) + "." + std::to_string(length_seconds % 60) +
         " Minutes";
}

std::string choice_line(const std::string& type, const std::string& codecs, const std::string& resolution) {
  if (codecs == "no codec format") return type + " , " + resolution;
  return type + " , " + codecs + " , " + resolution;
}

}  // namespace gf
