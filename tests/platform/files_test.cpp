#include "glimmerfetch/platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using StaleTemporaries = gf::test::TempFolderTest;

// The number of a process that has ended.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A save cut short by a crash leaves its temporary file for good; the next start clears such files
// and nothing else.
TEST_F(StaleTemporaries, RemovesOnlyTheLeftoversOfEndedProcesses) {
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"glimmerfetch.lst.tmp-" + dead + "-0", true},
      {"log.htm.tmp-" + dead + "-12", true},
      {"GlimmerFetch.conf.tmp-" + dead + "-3", true},
      {"glimmerfetch.lst.tmp-" + alive + "-0", false},  // a save under way
      {"glimmerfetch.lst", false},
      {"glimmerfetch.lst.tmp-" + dead + "-", false},
      {"glimmerfetch.lst.tmp-" + dead + "-1x", false},
      {"glimmerfetch.lst.tmp--1", false},
      {"glimmerfetch.lst.tmp-" + dead, false},
      {"notes.txt.tmp-" + dead + "-0", false},
      {"xglimmerfetch.lst.tmp-" + dead + "-0", false},
  };
  for (const auto& c : cases) write_file(path(c.name), "x");
  std::filesystem::create_directory(path("log.htm.tmp-" + dead + "-5"));  // not a file of ours

  EXPECT_EQ(gf::platform::remove_stale_temporaries(folder), 3);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(path(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(path("log.htm.tmp-" + dead + "-5")));
  EXPECT_EQ(gf::platform::remove_stale_temporaries(path("no such folder")), 0);
}

}  // namespace
