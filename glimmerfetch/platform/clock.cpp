/*
 * Formats a wall-clock instant as local "mm/dd/yyyy hh:nn:ss" text and pauses the calling thread;
 * the form without an argument reads the clock and passes the instant on.
 */
#include "glimmerfetch/platform/clock.h"

#include <cstdio>
#include <ctime>
#include <thread>

namespace gf::platform {

std::string local_time_text(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  localtime_r(&t, &parts);  // localtime() shares one buffer between threads
  char text[80];
  // tm_mon counts from 0 and tm_year from 1900, so tm_mon 0 prints as 01 and tm_year 124 as 2024.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", parts.tm_mon + 1, parts.tm_mday,
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string local_time_text() {
  return local_time_text(std::chrono::system_clock::now());
}

void sleep_ms(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace gf::platform
