// The bytes of every generated body: byte i of a generated stream is pattern_byte(i), for any i below
// 2^48, computed on the fly and the same on every run. So a test can check any stretch of a saved
// file, also one that starts past 2^32, without the bytes before it.
//
//   pattern_byte(i) = table[i mod 65536] + salt(i / 65536)   (mod 256)
//
// `table` is 64 KiB of fixed xorshift32 bytes (seed 2463534242, the top byte of each step), and salt(b)
// xors the bytes of the block number b together. A body shifted by whole blocks, or read from an
// offset off by a multiple of 2^24 or 2^32, therefore fails the check.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gf::loopback {

std::uint8_t pattern_byte(std::uint64_t index);
// Fills `out` with the pattern bytes starting at `offset`.
void fill_pattern(std::uint64_t offset, std::span<char> out);
std::string pattern(std::uint64_t offset, std::size_t size);
// Index (relative to `offset`) of the first byte that differs from the pattern, or bytes.size().
std::size_t pattern_mismatch(std::uint64_t offset, std::string_view bytes);

}  // namespace gf::loopback
