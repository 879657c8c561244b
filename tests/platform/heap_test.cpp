#include "glimmerfetch/platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace gf::platform {
namespace {

// The size of the readable and writable mapping that holds `p`; 0 when none does.
std::size_t writable_mapping_holding(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::string permissions;
    fields >> std::hex >> begin >> dash >> end >> permissions;
    if (begin <= at && at < end) return permissions.starts_with("rw") ? end - begin : 0;
  }
  return 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool own_allocator = true;
#else
constexpr bool own_allocator = false;
#endif

// Exits with 0 when a thread's heap holds the room it reserved and the heap of a thread made after it
// holds less.
[[noreturn]] void reserve_and_look() {
  constexpr std::size_t room = 24 << 20;  // more than a thread's stack, which may lie next to a heap
  std::size_t reserved = 0;
  std::size_t plain = 0;
  std::thread([&] {
    reserve_thread_heap(room);
    void* mine = std::malloc(64);
    reserved = writable_mapping_holding(mine);
    std::thread([&] {
      void* next = std::malloc(64);
      plain = writable_mapping_holding(next);
      std::free(next);
    }).join();
    std::free(mine);
  }).join();
  std::exit(reserved >= room && plain > 0 && plain < room ? 0 : 1);
}

TEST(ThreadHeap, ANewThreadsHeapHoldsItsRoomAndTheNextThreadsHeapDoesNot) {
  if (own_allocator) GTEST_SKIP() << "the sanitizers bring their own allocator";
  // In a fresh process: a new thread takes over the heap of an ended one, and this one's tests have
  // ended threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reserve_and_look(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gf::platform
