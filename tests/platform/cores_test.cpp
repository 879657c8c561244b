#include "glimmerfetch/platform/cores.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace gf::platform {
namespace {

cpu_set_t affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
  return set;
}

// Moving off a core must never leave the thread tied to the others: the list reader would keep
// only the cores the window's thread was not on at start-up.
TEST(Cores, MovingOffACoreLeavesTheThreadFreeToRunOnEveryCoreItHad) {
  std::thread([] {
    const cpu_set_t before = affinity();
    for (const int core : {current_core(), -1, CPU_SETSIZE, CPU_SETSIZE + 7}) {
      move_off_core(core);
      const cpu_set_t after = affinity();
      EXPECT_TRUE(CPU_EQUAL(&before, &after)) << "core " << core;
    }
  }).join();
}

TEST(Cores, AThreadOnTheCoreOfAnotherMovesOffIt) {
  const cpu_set_t all = affinity();
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core only";
  std::thread([&all] {
    // Tied to one core first, so that it surely starts there.
    int core = 0;
    while (!CPU_ISSET(core, &all)) ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    ASSERT_EQ(current_core(), core);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof all, &all), 0);
    // The scheduler may move it back at any moment after the call, on a busy machine even before the
    // next look: one move seen in a few tries shows the call works.
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
      const int here = current_core();
      move_off_core(here);
      moved = current_core() != here;
    }
    EXPECT_TRUE(moved);
  }).join();
}

}  // namespace
}  // namespace gf::platform
