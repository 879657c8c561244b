// Results of the preparing exports, cleanup from every state, and the library's exported symbols.
#include "kovel/Kv.h"
#include "tests/kovel/support.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace kovel_test;
using kovel_test::PrintTo;

// Builds an argument of n letters, used to probe length limits.
std::string of_length(std::size_t n) {
  return std::string(n, 'a');
}

// One preparing call and its documented result, which differs by export: 1 for kv_init and
// kv_proxy, 0 for kv_init_common and kv_init_search, -1 on refusal.
struct result_case {
  const char* name;
  std::function<int32_t(kv_handle*)> call;
  int32_t expected;
};

// "http://h/" is 9 characters; the rest pads an address to the length wanted.
std::string address_of_length(std::size_t n) {
  return "http://h/" + of_length(n - 9);
}

// Limits come in pairs, the longest accepted and one more refused: 15 characters for kv_init, 5119
// for kv_init_common, and 450 for kv_init_search.
const result_case result_cases[] = {
    {"InfoSucceedsWithOne", [](kv_handle* h) { return kv_init(h, "abcDEF12345"); }, 1},
    {"InfoTakesFifteenCharacters", [](kv_handle* h) { return kv_init(h, of_length(15).c_str()); }, 1},
    {"InfoRefusesSixteen", [](kv_handle* h) { return kv_init(h, of_length(16).c_str()); }, -1},
    {"CommonSucceedsWithZero", [](kv_handle* h) { return kv_init_common(h, "http://h.invalid/v?x=1"); }, 0},
    {"CommonTakes5119Characters",
     [](kv_handle* h) { return kv_init_common(h, address_of_length(5119).c_str()); }, 0},
    {"CommonRefuses5120", [](kv_handle* h) { return kv_init_common(h, address_of_length(5120).c_str()); },
     -1},
    {"CommonRefusesNoSchemeSeparator", [](kv_handle* h) { return kv_init_common(h, "h.invalid/v"); }, -1},
    {"CommonRefusesEmptyHost", [](kv_handle* h) { return kv_init_common(h, "http:///v"); }, -1},
    {"CommonRefusesOtherSchemes", [](kv_handle* h) { return kv_init_common(h, "ftp://h.invalid/v"); }, -1},
    {"CommonRefusesBadPort", [](kv_handle* h) { return kv_init_common(h, "http://h.invalid:8x/v"); }, -1},
    {"SearchSucceedsWithZero", [](kv_handle* h) { return kv_init_search(h, "cats"); }, 0},
    // The search address (44 + query + 5 bytes and the terminator) must fit in 500 bytes.
    {"SearchTakes450Characters", [](kv_handle* h) { return kv_init_search(h, of_length(450).c_str()); }, 0},
    {"SearchRefuses451", [](kv_handle* h) { return kv_init_search(h, of_length(451).c_str()); }, -1},
    {"ProxySucceedsWithOne",
     [](kv_handle* h) {
       // -9 differs from every expected result, so a failed preparation cannot pass for the
       // proxy's own result.
       return kv_init_common(h, "http://h.invalid/") == 0 ? kv_proxy(h, "http://p.invalid:3128") : -9;
     },
     1},
    {"ProxyBeforePreparingFails", [](kv_handle* h) { return kv_proxy(h, "http://p.invalid:3128"); }, -1},
    {"NullTextFails", [](kv_handle* h) { return kv_init(h, nullptr); }, -1},
    {"NullHandleFails", [](kv_handle*) { return kv_init_common(nullptr, "http://h.invalid/"); }, -1},
};

class PreparingResult : public testing::TestWithParam<result_case> {};

TEST_P(PreparingResult, IsAsDocumented) {
  handle_ptr h = new_handle();
  ASSERT_NE(h, nullptr);
  // A new handle starts with its stop flag clear, so no run is stopped before it begins.
  EXPECT_EQ(h->stop, 0);
  EXPECT_EQ(GetParam().call(h.get()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Exports, PreparingResult, testing::ValuesIn(result_cases),
                         [](const auto& each) { return std::string(each.param.name); });

// Each state is reached on a fresh handle, finished twice to show finish can repeat, and then
// deleted; both cleanup calls also take a null handle.
TEST(Cleanup, EveryStateCanBeFinishedAndDeleted) {
  // Stopped and failed transfers are finished by the transfer tests' own handles.
  gf::loopback::server s([](const gf::loopback::request&, gf::loopback::connection& conn) {
    // The body is announced at 1000000000 bytes, so kv_get_length returns with most of it still
    // unsent and the transfer open.
    if (conn.send(gf::loopback::status_head(200, {{"Content-Length", "1000000000"}})))
      gf::loopback::send_pattern(conn, 0, 1'000'000'000);
  });
  ASSERT_TRUE(s.listening());
  // The states are untouched, a refused preparation, a prepared but unsent request, and a request
  // left in the middle of its body.
  const std::function<void(kv_handle*)> states[] = {
      [](kv_handle*) {},
      [](kv_handle* h) { EXPECT_EQ(kv_init_common(h, "no separator"), -1); },
      [](kv_handle* h) { EXPECT_EQ(kv_init(h, "abcDEF12345"), 1); },
      [&](kv_handle* h) {
        ASSERT_EQ(kv_init_common(h, (s.origin() + "/big").c_str()), 0);
        int32_t length = 0;
        ASSERT_EQ(kv_get_length(h, &length), 0);  // stands in the middle of a large body
        EXPECT_EQ(length, 1'000'000'000);
        EXPECT_EQ(kv_get_length(h, &length), -1);  // a handle runs once
      },
  };
  for (const auto& reach : states) {
    kv_handle* h = kv_new();
    ASSERT_NE(h, nullptr);
    reach(h);
    kv_finish(h);
    kv_finish(h);
    kv_delete(h);
  }
  kv_finish(nullptr);
  kv_delete(nullptr);
}

TEST(Library, ExportsOnlyItsFunctions) {
  // nm -D --defined-only lists the dynamic symbols the library defines, one per line as address,
  // type and name.
  FILE* out = ::popen("nm -D --defined-only " KOVEL_LIBRARY, "r");
  ASSERT_NE(out, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Lines that do not split into three fields add no name.
    if (fields >> address >> type >> name) names.insert(name);
  }
  // A nonzero close status means nm failed, so the name set is not compared.
  ASSERT_EQ(::pclose(out), 0);
  const std::set<std::string> expected = {"kv_new",         "kv_delete",     "kv_init",   "kv_init_common",
                                          "kv_init_search", "kv_proxy",      "kv_finish", "kv_random",
                                          "kv_random_2",    "kv_get_length", "kv_do",     "kv_set_range",
                                          "kv_do2",         "kv_do3",        "kv_get_length64", "kv_do_range",
                                          "kv_end_reason",  "kv_end_status", "kv_stop",   "kv_do_part"};
  // Set equality fails on an extra exported symbol as well as on a missing export; the list holds
  // twenty kv_ functions.
  EXPECT_EQ(names, expected);
}

}  // namespace
