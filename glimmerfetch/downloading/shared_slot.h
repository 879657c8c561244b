// Slots that a transfer writes on its own thread while another thread reads them: the request library's
// out-parameters (done, percent) and the end of a range that another connection takes over.
#pragma once

#include <atomic>

namespace gf {

template <class T>
T load_slot(T& slot) {
  return std::atomic_ref<T>(slot).load(std::memory_order_acquire);
}

template <class T>
void store_slot(T& slot, T value) {
  std::atomic_ref<T>(slot).store(value, std::memory_order_release);
}

}  // namespace gf
