// Which status texts are drawn as a progress bar: a running task's "N %" only.
#include <gtest/gtest.h>

#include "glimmerfetch/ui/progress_delegate.h"

namespace gf::ui {
namespace {

TEST(StatusPercent, OnlyARunningTasksPercentageIsABar) {
  struct row {
    const char* status;
    std::optional<int> percent;
  };
  const row rows[] = {
      {"0 %", 0},       {"37 %", 37},        {"100 %", 100},     {"101 %", std::nullopt},
      {"Done", std::nullopt}, {"Fail", std::nullopt}, {"Time out", std::nullopt}, {"", std::nullopt},
      {"37%", std::nullopt},  {" 37 %", std::nullopt}, {"-1 %", std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(status_percent(r.status), r.percent) << '"' << r.status << '"';
}

}  // namespace
}  // namespace gf::ui
