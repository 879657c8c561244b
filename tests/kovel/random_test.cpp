// The generator against the standard library's minstd_rand (the same Park-Miller generator), the clock
// seeding, and kv_random_2's three cases. Links the library's objects to set the generator's state.
#include "kovel/Kv.h"
#include "kovel/internal.h"
#include "tests/kovel/support.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

using kovel_test::PrintTo;

TEST(Random, FollowsParkMillerFromAnySeed) {
  for (std::int32_t seed : {1, 42, 123456789, 2147483646}) {
    kovel::set_random_state(seed);
    std::minstd_rand reference(static_cast<std::uint_fast32_t>(seed));
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(static_cast<std::uint_fast32_t>(kv_random()), reference())
          << "seed " << seed << ", value " << i;
  }
}

TEST(Random, TenThousandthValueFromSeedOne) {
  kovel::set_random_state(1);
  std::int32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = kv_random();
  EXPECT_EQ(value, 399268537);
}

struct seed_case {
  const char* name;
  std::uint64_t file_time;  // 100-ns units since 1601
  std::int32_t seed;
};

// Expected seeds worked out by hand from the seeding rule.
const seed_case seed_cases[] = {
    {"SquarePositive", 0, 1592583689},           // v = 10, 100 ^ 0x5EECE66D
    {"SquareZero", 655257590, 1592583789},       // v = 65536, square wraps to 0
    {"SquareNegative", 499897590, 1273896813},   // v = 50000, square wraps below 0
    {"Year2024", 133485408000000000, 56350217},  // v keeps the low 32 bits of the milliseconds
};

class Seed : public testing::TestWithParam<seed_case> {};

TEST_P(Seed, ComesFromTheClockReading) {
  EXPECT_EQ(kovel::seed_from_file_time(GetParam().file_time), GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P(Clock, Seed, testing::ValuesIn(seed_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// The scaled value for bound n: n times the next value over the modulus, truncated toward zero.
std::int64_t scaled(std::minstd_rand& reference, std::int64_t n) {
  return static_cast<std::int64_t>(static_cast<double>(n) *
                                   (static_cast<double>(reference()) / 2147483647.0));
}

struct range_case {
  const char* name;
  std::int32_t lo, hi;
  std::function<std::int64_t(std::minstd_rand&)> expected;
  std::set<std::int32_t> values;  // every value seen over many draws
};

const range_case range_cases[] = {
    {"Alphabet", 0, 61, [](auto& g) { return scaled(g, 62); },
     [] {
       std::set<std::int32_t> all;
       for (int i = 0; i <= 61; ++i) all.insert(i);
       return all;
     }()},
    {"UpperBelowLower", 5, 2, [](auto& g) { return scaled(g, 2); }, {0, 1}},
    {"NegativeLower", -3, 3, [](auto& g) { return -3 + scaled(g, 7); }, {-3, -2, -1, 0, 1, 2, 3}},
    {"RepeatsUntilInRange",
     10,
     12,
     [](auto& g) {
       for (;;)
         if (std::int64_t v = scaled(g, 13); v >= 10) return v;
     },
     {10, 11, 12}},
};

class Range : public testing::TestWithParam<range_case> {};

TEST_P(Range, DrawsAsTheRuleSays) {
  const range_case& c = GetParam();
  kovel::set_random_state(20240611);
  std::minstd_rand reference(20240611);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 5000; ++i) {
    std::int32_t v = kv_random_2(c.lo, c.hi);
    ASSERT_EQ(v, c.expected(reference)) << "draw " << i;
    seen.insert(v);
  }
  EXPECT_EQ(seen, c.values);
}

INSTANTIATE_TEST_SUITE_P(Bounds, Range, testing::ValuesIn(range_cases),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
