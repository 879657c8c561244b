// libcurl is loaded on the first request, not with the library: the library does not name it, a
// process that makes no request never maps it, and a libcurl that cannot be used fails every request.
// The library is opened with dlopen so that this process holds nothing of curl beforehand.
#include "kovel/Kv.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> command_lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return lines;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) lines.emplace_back(line);
  ::pclose(out);
  return lines;
}

bool curl_is_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/libcurl") != std::string::npos;
}

// The exports the tests call, from a library opened at run time.
struct kovel_library {
  void* library = nullptr;
  decltype(&kv_new) new_handle = nullptr;
  decltype(&kv_delete) delete_handle = nullptr;
  decltype(&kv_finish) finish = nullptr;
  decltype(&kv_random) random = nullptr;
  decltype(&kv_random_2) random_2 = nullptr;
  decltype(&kv_init) init = nullptr;
  decltype(&kv_init_common) init_common = nullptr;
  decltype(&kv_init_search) init_search = nullptr;
  decltype(&kv_proxy) proxy = nullptr;
  decltype(&kv_set_range) set_range = nullptr;
  decltype(&kv_get_length) get_length = nullptr;
  decltype(&kv_get_length64) get_length64 = nullptr;
  decltype(&kv_do) run = nullptr;
  decltype(&kv_do2) run2 = nullptr;
  decltype(&kv_do3) run3 = nullptr;
  decltype(&kv_do_range) run_range = nullptr;

  template <class F>
  void resolve(F& slot, const char* name) {
    slot = reinterpret_cast<F>(::dlsym(library, name));
    EXPECT_NE(slot, nullptr) << name;
  }

  // RTLD_NOW: a curl function the library named directly would fail the load here.
  bool open() {
    library = ::dlopen(KOVEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      ADD_FAILURE() << ::dlerror();
      return false;
    }
    resolve(new_handle, "kv_new");
    resolve(delete_handle, "kv_delete");
    resolve(finish, "kv_finish");
    resolve(random, "kv_random");
    resolve(random_2, "kv_random_2");
    resolve(init, "kv_init");
    resolve(init_common, "kv_init_common");
    resolve(init_search, "kv_init_search");
    resolve(proxy, "kv_proxy");
    resolve(set_range, "kv_set_range");
    resolve(get_length, "kv_get_length");
    resolve(get_length64, "kv_get_length64");
    resolve(run, "kv_do");
    resolve(run2, "kv_do2");
    resolve(run3, "kv_do3");
    resolve(run_range, "kv_do_range");
    return !::testing::Test::HasFailure();
  }
};

TEST(LazyCurl, LibraryNamesNoCurl) {
  std::vector<std::string> needed;
  for (const std::string& line : command_lines("readelf -dW " KOVEL_LIBRARY))
    if (line.find("(NEEDED)") != std::string::npos) needed.push_back(line);
  ASSERT_FALSE(needed.empty()) << "readelf found no dependencies at all";
  for (const std::string& line : needed) EXPECT_EQ(line.find("libcurl"), std::string::npos) << line;
  for (const std::string& line : command_lines("nm -D --undefined-only " KOVEL_LIBRARY))
    EXPECT_EQ(line.find("curl_"), std::string::npos) << line;
}

TEST(LazyCurl, NoRequestMapsNoCurlAndTheFirstLoadsIt) {
  ASSERT_FALSE(curl_is_mapped());
  kovel_library kv;
  ASSERT_TRUE(kv.open());
  kv_handle* h = kv.new_handle();
  ASSERT_NE(h, nullptr);
  kv.random();
  kv.random_2(1, 6);
  kv.finish(h);
  kv.delete_handle(h);
  EXPECT_FALSE(curl_is_mapped());

  // Preparing a request needs a curl handle; nothing is sent.
  h = kv.new_handle();
  EXPECT_EQ(kv.init_common(h, "http://127.0.0.1:9/v"), 0);
  EXPECT_TRUE(curl_is_mapped());
  kv.delete_handle(h);
}

struct missing_case {
  const char* name;
  std::function<int32_t(const kovel_library&, kv_handle*, const std::string& path)> call;
};

// Every step of a request after each way of preparing one: all fail, none with a crash.
const missing_case missing_cases[] = {
    {"Info",
     [](const kovel_library& kv, kv_handle* h, const std::string&) { return kv.init(h, "abcDEF12345"); }},
    {"Common", [](const kovel_library& kv, kv_handle* h,
                  const std::string&) { return kv.init_common(h, "http://h.invalid/"); }},
    {"Search",
     [](const kovel_library& kv, kv_handle* h, const std::string&) { return kv.init_search(h, "cats"); }},
    {"Proxy",
     [](const kovel_library& kv, kv_handle* h, const std::string&) {
       kv.init_common(h, "http://h.invalid/");
       return kv.proxy(h, "http://p.invalid:3128");
     }},
    {"Length",
     [](const kovel_library& kv, kv_handle* h, const std::string&) {
       kv.init_common(h, "http://h.invalid/");
       int32_t length = 0;
       return kv.get_length(h, &length);
     }},
    {"Length64",
     [](const kovel_library& kv, kv_handle* h, const std::string&) {
       kv.init_common(h, "http://h.invalid/");
       int64_t length = 0;
       return kv.get_length64(h, &length);
     }},
    {"Memory",
     [](const kovel_library& kv, kv_handle* h, const std::string&) {
       kv.init(h, "abcDEF12345");
       int32_t length = 0;
       const char* body = nullptr;
       return kv.run(h, &length, &body);
     }},
    {"Percent",
     [](const kovel_library& kv, kv_handle* h, const std::string& path) {
       kv.init_common(h, "http://h.invalid/");
       kv.set_range(h, "10");
       int32_t percent = 0;
       return kv.run2(h, path.c_str(), 0, 100, &percent, nullptr);
     }},
    {"Callback",
     [](const kovel_library& kv, kv_handle* h, const std::string& path) {
       kv.init_common(h, "http://h.invalid/");
       return kv.run3(h, path.c_str(), 0, 4096, nullptr);
     }},
    {"Range",
     [](const kovel_library& kv, kv_handle* h, const std::string& path) {
       kv.init_common(h, "http://h.invalid/");
       int32_t percent = 0;
       int64_t done = 0, kept = 0;
       return kv.run_range(h, path.c_str(), 0, 100, &percent, &done, &kept);
     }},
};

// A libcurl.so.4 already in the process is the one dlopen hands the library; this one has no curl
// functions, as a broken or foreign curl would not.
TEST(LazyCurl, UnusableCurlFailsEveryRequest) {
  ASSERT_NE(::dlopen(KOVEL_NOT_CURL, RTLD_NOW | RTLD_LOCAL), nullptr) << ::dlerror();
  kovel_library kv;
  ASSERT_TRUE(kv.open());
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "kovel_load_test";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "video.flv").string();
  std::filesystem::remove(path);
  for (const missing_case& row : missing_cases) {
    kv_handle* h = kv.new_handle();
    ASSERT_NE(h, nullptr) << row.name;
    EXPECT_EQ(row.call(kv, h, path), -1) << row.name;
    kv.finish(h);
    kv.delete_handle(h);
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "a run touched its file with no curl to fetch it";
  const int32_t drawn = kv.random_2(1, 6);
  EXPECT_TRUE(drawn >= 1 && drawn <= 6);
  EXPECT_FALSE(curl_is_mapped());
}

}  // namespace
