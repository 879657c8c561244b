#include "glimmerfetch/platform/heap.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

namespace gf::platform {

void reserve_thread_heap(std::size_t bytes) {
#ifdef __GLIBC__
  // A thread's first allocation makes its heap that much larger than it needs. The padding is the
  // allocator's own setting for growing the main heap too, so it stands only for that one allocation;
  // setting it at all also keeps the allocator's threshold for mapping large blocks at its default.
  constexpr std::size_t default_padding = 128 * 1024;
  constexpr std::size_t most = 32 * 1024 * 1024;  // half the most a thread's heap may hold
  mallopt(M_TOP_PAD, static_cast<int>(std::clamp(bytes, default_padding, most)));
  void* volatile first = std::malloc(1);  // volatile: an unused allocation may be left out
  mallopt(M_TOP_PAD, static_cast<int>(default_padding));
  std::free(first);
#else
  (void)bytes;
#endif
}

}  // namespace gf::platform
