/*
 * Produces the generated body bytes from one 64 KiB table, built on first use and then shared.
 * pattern_byte gives a single byte. fill_pattern, pattern and pattern_mismatch work a run at a
 * time and give the same values as pattern_byte at each index.
 */
#include "tools/loopback/pattern.h"

#include <algorithm>
#include <array>

namespace gf::loopback {
namespace {

constexpr std::uint64_t block_size = 65536;

const std::array<std::uint8_t, block_size>& pattern_table() {
  // The function-local static is initialised once; threads that call this at the same time wait
  // for the first to finish.
  static const auto table = [] {
    std::array<std::uint8_t, block_size> t{};
    std::uint32_t x = 2463534242u;
    for (auto& b : t) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    return t;
  }();
  return table;
}

std::uint8_t salt(std::uint64_t block) {
  std::uint8_t s = 0;
  // For example, salt(0x0102) is 0x01 ^ 0x02 = 0x03, and salt(0) is 0, so block 0 is the table
  // itself.
  for (; block != 0; block >>= 8) s ^= static_cast<std::uint8_t>(block);
  return s;
}

}  // namespace

std::uint8_t pattern_byte(std::uint64_t index) {
  // The sum is taken in uint8_t, so it wraps modulo 256.
  return static_cast<std::uint8_t>(pattern_table()[index % block_size] + salt(index / block_size));
}

void fill_pattern(std::uint64_t offset, std::span<char> out) {
  // Block by block: this loop feeds the throughput benchmark.
  const auto& table = pattern_table();
  std::size_t i = 0;
  while (i < out.size()) {
    const std::uint64_t index = offset + i;
    const std::size_t in_block = static_cast<std::size_t>(index % block_size);
    // A run stops at the block boundary, so one salt serves the whole run. Offset 65530 with 10
    // bytes gives 6 bytes with salt(0), then 4 with salt(1).
    const std::size_t n = std::min<std::size_t>(out.size() - i, block_size - in_block);
    const std::uint8_t s = salt(index / block_size);
    for (std::size_t k = 0; k < n; ++k)
      out[i + k] = static_cast<char>(static_cast<std::uint8_t>(table[in_block + k] + s));
    i += n;
  }
}

std::string pattern(std::uint64_t offset, std::size_t size) {
  std::string out(size, '\0');
  fill_pattern(offset, out);
  return out;
}

std::size_t pattern_mismatch(std::uint64_t offset, std::string_view bytes) {
  constexpr std::size_t piece = 64 * 1024;
  char expected[piece];
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    fill_pattern(offset + at, std::span<char>(expected, n));
    // The byte-by-byte scan runs only when a piece differs, and it ends within that piece.
    if (!std::equal(expected, expected + n, bytes.data() + at))
      for (std::size_t k = 0;; ++k)
        if (expected[k] != bytes[at + k]) return at + k;
  }
  // Reached when everything matched, including empty input.
  return bytes.size();
}

}  // namespace gf::loopback
