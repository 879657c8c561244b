// The Park-Miller minimal standard generator (multiplier 48271) with Schrage's method, so no
// product leaves 32 bits, seeded from the clock when the library loads.
#include "kovel/Kv.h"
#include "kovel/internal.h"

#include <atomic>
#include <chrono>

namespace kovel {
namespace {

constexpr std::int32_t modulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t multiplier = 48271;
constexpr std::int32_t quotient = modulus / multiplier;   // 44488
constexpr std::int32_t remainder = modulus % multiplier;  // 3399

// The program draws from one thread; the atomic only keeps other clients free of data races.
std::atomic<std::int32_t> state{0};

std::int32_t advance(std::int32_t x) {
  std::int32_t hi = x / quotient;
  std::int32_t lo = x % quotient;
  std::int32_t t = multiplier * lo - remainder * hi;
  return t < 0 ? t + modulus : t;
}

std::int32_t next() {
  std::int32_t x = state.load(std::memory_order_relaxed);
  std::int32_t t = advance(x);
  while (!state.compare_exchange_weak(x, t, std::memory_order_relaxed)) t = advance(x);
  return t;
}

// n times the next value over the modulus, truncated toward zero: 0 .. n-1 for n > 0.
std::int64_t scaled(std::int64_t n) {
  double fraction = static_cast<double>(next()) / static_cast<double>(modulus);
  return static_cast<std::int64_t>(static_cast<double>(n) * fraction);
}

const struct seed_at_load {
  seed_at_load() { state.store(seed_from_file_time(file_time_now()), std::memory_order_relaxed); }
} seeded;

}  // namespace

std::int32_t seed_from_file_time(std::uint64_t hundred_ns_since_1601) {
  std::uint64_t micros = hundred_ns_since_1601 / 10;
  auto v = static_cast<std::uint32_t>((micros + 10241) / 1000);
  auto square = static_cast<std::int32_t>(v * v);  // wraps in 32 bits on purpose
  constexpr std::int32_t mask = 0x5EECE66D;
  if (square > 0) return square ^ mask;
  if (square < 0) return (square & 0x7FFFFFFF) ^ mask;
  return mask;
}

std::uint64_t file_time_now() {
  // 1601-01-01 to 1970-01-01 in 100-nanosecond units.
  constexpr std::uint64_t epoch_offset = 116444736000000000ULL;
  auto since_1970 =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
          std::chrono::system_clock::now().time_since_epoch());
  return epoch_offset + static_cast<std::uint64_t>(since_1970.count());
}

void set_random_state(std::int32_t value) {
  state.store(value, std::memory_order_relaxed);
}

}  // namespace kovel

extern "C" {

KV_API int32_t kv_random(void) {
  return kovel::next();
}

KV_API int32_t kv_random_2(int32_t lo, int32_t hi) {
  if (hi < lo) return static_cast<int32_t>(kovel::scaled(hi));
  if (lo < 0) return static_cast<int32_t>(lo + kovel::scaled(static_cast<std::int64_t>(hi) - lo + 1));
  for (;;) {
    std::int64_t v = kovel::scaled(static_cast<std::int64_t>(hi) + 1);
    if (v >= lo && v <= hi) return static_cast<int32_t>(v);
  }
}

}  // extern "C"
