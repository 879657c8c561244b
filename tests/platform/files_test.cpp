#include "glimmerfetch/platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

class StaleTemporaries : public gf::test::TempFolderTest {
 protected:
  void TearDown() override {
    for (const pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    TempFolderTest::TearDown();
  }

  // The number of a process that has ended and been waited for.
  static std::string ended() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
  }
  // A process that runs until the test ends.
  std::string running() {
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
    children_.push_back(child);
    return std::to_string(child);
  }
  // A program killed in the middle of a save whose parent has not waited for it yet: its number still
  // answers, as a zombie's.
  std::string killed_not_waited_for() {
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
    children_.push_back(child);
    ::kill(child, SIGKILL);
    for (int i = 0; i < 1000 && state_of(child) != 'Z'; ++i) ::usleep(1000);
    EXPECT_EQ(state_of(child), 'Z');
    return std::to_string(child);
  }
  static char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(") ");
    return close == std::string::npos ? '?' : line[close + 2];
  }

  struct file_case {
    std::string name;
    bool removed;
  };
  void check(const std::vector<file_case>& cases, int (*clean)(const std::string&)) {
    for (const file_case& c : cases) write_file(path(c.name), "partial");
    int expected = 0;
    for (const file_case& c : cases) expected += c.removed ? 1 : 0;
    EXPECT_EQ(clean(folder), expected);
    for (const file_case& c : cases) EXPECT_EQ(std::filesystem::exists(path(c.name)), !c.removed) << c.name;
  }

  std::vector<pid_t> children_;
};

// Temporaries whose process can still finish its save stay; those of a process that has ended go, a
// killed one that nobody has waited for included.
TEST_F(StaleTemporaries, InASharedFolderOnlyThoseOfEndedProcessesGo) {
  const std::string own = std::to_string(::getpid());
  const std::vector<file_case> cases = {
      {"glimmerfetch.lst.tmp-" + ended() + "-0", true},
      {"glimmerfetch.lst.tmp-" + killed_not_waited_for() + "-4", true},
      {"log.htm.tmp-" + ended() + "-12", true},
      {"glimmerfetch.lst.tmp-" + running() + "-0", false},  // a save under way
      {"GlimmerFetch.conf.tmp-" + own + "-3", false},
      {"glimmerfetch.lst", false},
  };
  check(cases, [](const std::string& in) {
    return gf::platform::remove_stale_temporaries(in, {"glimmerfetch.lst", "log.htm", "GlimmerFetch.conf"});
  });
}

// At start-up the program holds its folder and has not saved yet, so every temporary of its own files is
// left over, whatever process number it names; files that only look like one stay.
TEST_F(StaleTemporaries, AtStartUpEveryTemporaryOfTheProgramsFilesGoesAndNothingElse) {
  const std::string dead = ended();
  const std::vector<file_case> cases = {
      {"glimmerfetch.lst.tmp-" + dead + "-0", true},
      {"glimmerfetch.lst.tmp-" + killed_not_waited_for() + "-1", true},
      {"glimmerfetch.lst.tmp-" + std::to_string(::getpid()) + "-2", true},  // a sandbox reuses numbers
      {"glimmerfetch.lst.tmp-" + running() + "-31", true},                  // a number given out again
      {"log.htm.tmp-" + dead + "-12", true},
      {"GlimmerFetch.conf.tmp-" + dead + "-3", true},
      {"glimmerfetch.lst", false},
      {"log.htm", false},
      {"GlimmerFetch.conf", false},
      {"glimmerfetch.lst.bak", false},
      {"glimmerfetch.lst.tmp-" + dead + "-", false},
      {"glimmerfetch.lst.tmp-" + dead + "-1x", false},
      {"glimmerfetch.lst.tmp--1", false},
      {"glimmerfetch.lst.tmp-" + dead, false},
      {"glimmerfetch.lst.tmp-1234567890-0", false},  // no process number is that long
      {"notes.txt.tmp-" + dead + "-0", false},
      {"xglimmerfetch.lst.tmp-" + dead + "-0", false},
      {"video.webm.part.tmp-" + dead + "-0", false},
  };
  std::filesystem::create_directory(path("log.htm.tmp-" + dead + "-5"));  // not a file of ours
  check(cases, [](const std::string& in) { return gf::platform::remove_stale_temporaries(in); });
  EXPECT_TRUE(std::filesystem::is_directory(path("log.htm.tmp-" + dead + "-5")));
  EXPECT_EQ(gf::platform::remove_stale_temporaries(path("no such folder")), 0);
}

}  // namespace
