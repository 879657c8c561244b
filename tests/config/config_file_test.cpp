/*
 * Tests the config layer: trimming blanks, parsing settings text into a config_map, and writing a
 * map back as a fixed template followed by the added settings. It also covers deriving
 * runtime_settings from a map, and loading and saving through a temporary folder. Data goes from
 * text through read_config_file into a map, then through derive_runtime_settings into
 * runtime_settings; write_config_file turns a map back into text. Several tests close that loop
 * and require byte-identical output. Load failures are reported through a desktop whose
 * show_message is recorded rather than shown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/desktop.h"
#include "tests/support/temp_folder.h"

namespace {

using gf::config_map;
using gf::read_status;

// Only space and tab are stripped; CR counts as text, so "x\r" stays whole and "\rx " loses only
// its trailing space.
TEST(TrimBlanks, OnlySpacesAndTabsAtTheEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t key \t", "key"}, {"a b", "a b"}, {" \t ", ""}, {"", ""}, {"x\r", "x\r"}, {"\rx ", "\rx"},
  };
  // The expected value is printed in quotes so an empty expectation is visible in a failure
  // message.
  for (auto [in, out] : cases) EXPECT_EQ(gf::trim_blanks(in), out) << '"' << out << '"';
}

// One parser case: the input text, the status it must return and the map it must leave behind.
struct ReadCase {
  const char* name;
  std::string text;
  read_status status;
  config_map map;
};

// Blank-led '#' lines are comments, but a '#' after a value stays in it. A line splits at its
// first '=', one trailing CR is removed, a line starting with CR is skipped and a NUL ends the
// text. A line without '=' gives malformed yet keeps what came before: "a = 1\r\njunk\r\nb = 2"
// leaves only a=1, so reading stops at the bad line.
TEST(ReadConfigFile, LineKinds) {
  const ReadCase cases[] = {
      {"only comments and empty lines", "# one\r\n\r\n   # two\n\n\t#x=1\r\n", read_status::ok, {}},
      {"hash after a value belongs to it", "proxy = a # b\r\n", read_status::ok, {{"proxy", "a # b"}}},
      {"blanks around key and value go, inner spaces stay",
       " \tsave_folder \t=\t My Videos \t\r\n",
       read_status::ok,
       {{"save_folder", "My Videos"}}},
      {"split at the first =", "proxy = a=b\r\n", read_status::ok, {{"proxy", "a=b"}}},
      {"empty key", "= x\r\n", read_status::ok, {{"", "x"}}},
      {"empty value", "log_out =\r\n", read_status::ok, {{"log_out", ""}}},
      {"later key wins", "log_out = true\r\nlog_out = false\r\n", read_status::ok, {{"log_out", "false"}}},
      {"keys keep their capitals", "Using_Proxy = true\r\n", read_status::ok, {{"Using_Proxy", "true"}}},
      {"last line without line end", "a = 1\r\nb = 2", read_status::ok, {{"a", "1"}, {"b", "2"}}},
      {"only one CR is removed", "a = x\r\r\n", read_status::ok, {{"a", "x\r"}}},
      {"line beginning with CR is skipped", "\rnot a setting\r\n", read_status::ok, {}},
      {"NUL ends the line's text", std::string("a = 1\0junk\r\n", 12), read_status::ok, {{"a", "1"}}},
      {"long line read whole",
       "save_folder = " + std::string(1000, 'v') + "\r\nlog_out = true\r\n",
       read_status::ok,
       {{"save_folder", std::string(1000, 'v')}, {"log_out", "true"}}},
      {"line without = after valid ones", "a = 1\r\njunk\r\nb = 2\r\n", read_status::malformed, {{"a", "1"}}},
      {"blanks then CR is not an empty line", "a = 1\r\n \t\r\n", read_status::malformed, {{"a", "1"}}},
  };
  for (const ReadCase& c : cases) {
    std::istringstream in(c.text);
    config_map map;
    // The map is compared even for malformed input, which pins down how much was stored before the
    // failure.
    EXPECT_EQ(gf::read_config_file(in, map), c.status) << c.name;
    EXPECT_EQ(map, c.map) << c.name;
  }
}

TEST(ReadConfigFile, MixedLineEndsFixture) {
  // Opened in binary mode so CR bytes reach the parser unchanged; GF_CONFIG_DATA must be a string
  // literal for the concatenation to compile.
  std::ifstream in(GF_CONFIG_DATA "/mixed_line_ends.conf", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  config_map map;
  ASSERT_EQ(gf::read_config_file(in, map), read_status::ok);
  const config_map expected = {{"using_proxy", "true"},
                               {"proxy", "http://127.0.0.1:8080"},
                               {"save_folder", "TEMP/My Videos # not a comment"},
                               {"list_maximum", "100"},
                               {"log_out", "false"}};
  EXPECT_EQ(map, expected);
}

// The exact bytes the writer emits for the five template keys, comment lines and CRLF ends
// included; whole outputs are compared against it.
const std::string template_bytes =
    "# GlimmerFetch configurate file. by Tallowmere 2011\r\n"
    "using_proxy = true\r\n"
    "# if using_proxy = false then proxy line will be ignored.\r\n"
    "proxy = http://127.0.0.1:8080\r\n"
    "# we now support 3 system macro folders: DOCUMENTS , TEMP, and USER\r\n"
    "# the DOCUMENTS points to \"my documents\", TEMP points to user's temporary folder, USER points to "
    "windows USER profile\r\n"
    "save_folder = USER/Videos\r\n"
    "# the line of below is setting for capability of GlimmerFetch's list window.\r\n"
    "list_maximum = 100\r\n"
    "log_out = false\r\n";

// What the writer puts after the template for a map without the added settings.
const std::string added_defaults =
    "# added settings\r\n"
    "max_downloads = 3\r\n"
    "queue_downloads = false\r\n"
    "retry_times = 0\r\n"
    "connections = 1\r\n";

// Takes the map by non-const reference because writing inserts absent template keys into it.
std::string written(config_map& map) {
  std::ostringstream out;
  gf::write_config_file(map, out);
  return out.str();
}

// Keys outside the template and the added settings, including the empty key, are not written. The
// added settings come in a fixed order, not map order.
TEST(WriteConfigFile, TheTemplateWithTheFiveValuesThenTheAddedSettings) {
  config_map map = {{"using_proxy", "true"},
                    {"proxy", "http://127.0.0.1:8080"},
                    {"save_folder", "USER/Videos"},
                    {"list_maximum", "100"},
                    {"log_out", "false"},
                    {"connections", "8"},
                    {"max_downloads", "10"},
                    {"queue_downloads", "true"},
                    {"retry_times", "5"},
                    {"unknown", "dropped"},
                    {"", "dropped"}};
  EXPECT_EQ(written(map), template_bytes +
                              "# added settings\r\n"
                              "max_downloads = 10\r\n"
                              "queue_downloads = true\r\n"
                              "retry_times = 5\r\n"
                              "connections = 8\r\n");
}

// A value is read as the program can use it; one it cannot use reads as the default and is written back
// as that.
TEST(AddedSettings, ReadAndWrittenBackAsTheProgramUsesThem) {
  struct Case {
    const char* name;
    config_map map;
    int max_downloads;
    bool queue;
    int retries, connections;
  };
  // The defaults are 3, false, 0 and 1, with ranges 1..10, 0..10 and 1..16. A value outside its
  // range reads as the default rather than being clamped: connections "17" gives 1, not 16. "+4"
  // and "007" are accepted as 4 and 7, while "-0" is 0, below 1, so connections falls back to 1.
  const Case cases[] = {
      {"absent", {}, 3, false, 0, 1},
      {"the ends of the ranges",
       {{"max_downloads", "1"}, {"queue_downloads", "false"}, {"retry_times", "10"}, {"connections", "16"}},
       1, false, 10, 16},
      {"the other ends",
       {{"max_downloads", "10"}, {"queue_downloads", "true"}, {"retry_times", "0"}, {"connections", "1"}},
       10, true, 0, 1},
      {"just outside the ranges",
       {{"max_downloads", "0"}, {"retry_times", "11"}, {"connections", "17"}}, 3, false, 0, 1},
      {"above and below far off",
       {{"max_downloads", "99999999999999999999"}, {"retry_times", "-1"}, {"connections", "-2147483648"}},
       3, false, 0, 1},
      {"not whole numbers",
       {{"max_downloads", "2.0"}, {"retry_times", "3 times"}, {"connections", "0x4"}}, 3, false, 0, 1},
      {"empty values", {{"max_downloads", ""}, {"queue_downloads", ""}, {"retry_times", ""}}, 3, false, 0, 1},
      {"signs and leading zeros",
       {{"max_downloads", "+4"}, {"retry_times", "007"}, {"connections", "-0"}}, 4, false, 7, 1},
      {"the switch is exactly true or false",
       {{"queue_downloads", "TRUE"}}, 3, false, 0, 1},
      {"the switch is exactly true or false, 2", {{"queue_downloads", "1"}}, 3, false, 0, 1},
  };
  for (const Case& c : cases) {
    config_map map = c.map;
    gf::runtime_settings settings;
    gf::derive_runtime_settings(map, settings);
    EXPECT_EQ(settings.max_downloads(), c.max_downloads) << c.name;
    EXPECT_EQ(settings.queue_downloads(), c.queue) << c.name;
    EXPECT_EQ(settings.retry_times(), c.retries) << c.name;
    EXPECT_EQ(settings.connections(), c.connections) << c.name;

    // The write-back must carry the derived values, not the raw text. The check covers only the
    // tail, whose leading CRLF proves the last template line ended cleanly.
    const std::string text = written(map);
    const std::string expected_tail = "\r\n# added settings\r\nmax_downloads = " +
                                      std::to_string(c.max_downloads) + "\r\nqueue_downloads = " +
                                      (c.queue ? "true" : "false") + "\r\nretry_times = " +
                                      std::to_string(c.retries) + "\r\nconnections = " +
                                      std::to_string(c.connections) + "\r\n";
    EXPECT_TRUE(text.ends_with(expected_tail)) << c.name << ":\n" << text;
  }
}

// The setters clamp instead of falling back: 0 passed to set_max_downloads gives 1, and 11 gives
// 10. The pointer-to-member table lets one loop cover all three settings.
TEST(AddedSettings, RuntimeValuesStayInTheirRanges) {
  gf::runtime_settings settings;
  const struct {
    void (gf::runtime_settings::*set)(int);
    int (gf::runtime_settings::*get)() const;
    int low, high;
  } ranges[] = {{&gf::runtime_settings::set_max_downloads, &gf::runtime_settings::max_downloads, 1, 10},
                {&gf::runtime_settings::set_retry_times, &gf::runtime_settings::retry_times, 0, 10},
                {&gf::runtime_settings::set_connections, &gf::runtime_settings::connections, 1, 16}};
  for (const auto& r : ranges) {
    // Both ends of each range plus one step beyond each.
    for (const int n : {r.low - 1, r.low, r.high, r.high + 1}) {
      (settings.*r.set)(n);
      EXPECT_EQ((settings.*r.get)(), std::clamp(n, r.low, r.high)) << n;
    }
  }
}

// An empty map gains the five template keys with empty values, so its size becomes 5; the added
// settings are written but not inserted into the map.
TEST(WriteConfigFile, AbsentKeysAreInsertedAndWrittenEmpty) {
  config_map map;
  const std::string bytes = written(map);
  EXPECT_EQ(map.size(), 5u);
  EXPECT_NE(bytes.find("\r\nproxy = \r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nlog_out = \r\n"), std::string::npos);
}

// Write, read back, write again: the second text must match the first byte for byte. The third map
// puts '=', '#', CR and non-ASCII bytes into values. For example, "a\rb\r" is written followed by
// CRLF, and reading removes only that one CR.
TEST(WriteConfigFile, ReadsBackAndRewritesToIdenticalBytes) {
  const std::vector<config_map> maps = {
      {{"using_proxy", "true"},
       {"proxy", "http://h:1"},
       {"save_folder", "/a b/c"},
       {"list_maximum", "5"},
       {"log_out", "true"}},
      {},  // all empty
      {{"save_folder", "C:\\x=y # z"}, {"proxy", "a\rb\r"}, {"list_maximum", "\xC3\xA9"}},
      {{"max_downloads", "7"}, {"queue_downloads", "true"}, {"retry_times", "10"}, {"connections", "16"}},
  };
  for (config_map map : maps) {
    const std::string first = written(map);
    std::istringstream in(first);
    config_map back;
    ASSERT_EQ(gf::read_config_file(in, back), read_status::ok);
    // Iterates the map after writing, so the template keys inserted as empty are checked too;
    // back[key] yields empty for any key not read back.
    for (const auto& [key, value] : map) EXPECT_EQ(back[key], value) << key;
    EXPECT_EQ(written(back), first);
  }
}

TEST(WriteConfigFile, LineBreakInAValueCannotBreakTheFile) {
  // A folder name on Linux may hold a line break; written as is it would stop the next start.
  config_map map = {{"save_folder", "/home/u/two\nlines"}};
  // The line break is written as a space, so reading gives ok and "/home/u/two lines".
  std::istringstream in(written(map));
  config_map back;
  ASSERT_EQ(gf::read_config_file(in, back), read_status::ok);
  EXPECT_EQ(back["save_folder"], "/home/u/two lines");
}

// One derivation case: the input map, the proxy expected and whether logging is on.
struct DeriveCase {
  const char* name;
  config_map map;
  std::string proxy;
  bool log;
};

// using_proxy and log_out switch on only for exactly "true", and key matching is case-sensitive.
// The proxy is passed on untrimmed, and only when using_proxy is on.
TEST(DeriveRuntimeSettings, OnlyExactTrueTurnsThingsOn) {
  const DeriveCase cases[] = {
      {"on",
       {{"using_proxy", "true"}, {"proxy", "http://h:8080"}, {"log_out", "true"}},
       "http://h:8080",
       true},
      {"off", {{"using_proxy", "false"}, {"proxy", "http://h:8080"}, {"log_out", "false"}}, "", false},
      {"capitals", {{"using_proxy", "TRUE"}, {"proxy", "http://h:8080"}, {"log_out", "True"}}, "", false},
      {"key in other capitals", {{"Using_proxy", "true"}, {"proxy", "http://h:8080"}}, "", false},
      {"proxy handed over unchanged", {{"using_proxy", "true"}, {"proxy", " h:1 "}}, " h:1 ", false},
      {"nothing set", {}, "", false},
  };
  for (DeriveCase c : cases) {
    gf::runtime_settings settings;
    // Stale values set beforehand show that derivation overwrites both fields in every case,
    // clearing the proxy to "" when it is off.
    settings.set_runtime_proxy("stale");
    settings.set_log_enabled(!c.log);
    gf::derive_runtime_settings(c.map, settings);
    EXPECT_EQ(settings.runtime_proxy(), c.proxy) << c.name;
    EXPECT_EQ(settings.log_enabled(), c.log) << c.name;
  }
}

// A path without a macro prefix is kept as given, and its macro is macro_none.
TEST(DeriveRuntimeSettings, ResolvesTheSaveFolder) {
  config_map map = {{"save_folder", "/srv/videos"}};
  gf::runtime_settings settings;
  gf::derive_runtime_settings(map, settings);
  EXPECT_EQ(settings.save_folder_path(), "/srv/videos");
  EXPECT_EQ(settings.save_folder_macro(), gf::macro_none);
}

// Keeps every message so tests can count them and check text, caption and icon.
class RecordingDesktop : public gf::desktop {
 public:
  struct message {
    std::string text, caption;
    gf::message_icon icon;
  };
  void show_message(const std::string& text, const std::string& caption, gf::message_icon icon) override {
    shown.push_back({text, caption, icon});
  }
  std::vector<message> shown;
};

class LoadConfig : public gf::test::TempFolderTest {
 protected:
  // folder comes from TempFolderTest; map, settings and shell are members so tests can inspect
  // them after the load.
  gf::config_load_result load() { return gf::load_config(folder, map, settings, shell); }

  config_map map;
  gf::runtime_settings settings;
  RecordingDesktop shell;
};

// The template's "USER/Videos" resolves to macro_user, and its proxy applies because using_proxy
// is true.
TEST_F(LoadConfig, ShippedFileLoadsAndDerives) {
  write_file(path("GlimmerFetch.conf"), template_bytes);
  const gf::config_load_result result = load();
  EXPECT_FALSE(result.end_process);
  EXPECT_TRUE(shell.shown.empty());
  EXPECT_EQ(map["list_maximum"], "100");
  EXPECT_EQ(settings.runtime_proxy(), "http://127.0.0.1:8080");
  EXPECT_EQ(settings.save_folder_macro(), gf::macro_user);
  EXPECT_FALSE(settings.log_enabled());
}

// A missing file, a directory in its place and an unreadable file all give one message; a
// malformed file gives another. Every case must end the process with exit code 0, exactly one
// message and nothing derived.
TEST_F(LoadConfig, MissingOrMalformedFileEndsTheProcessWithItsMessage) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& file);
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "config file not exist."},
      {"a folder in its place", [](const std::string& f) { std::filesystem::create_directory(f); },
       "config file not exist."},
      {"unreadable",
       [](const std::string& f) {
         write_file(f, "a = 1\r\n");
         ::chmod(f.c_str(), 0);
       },
       "config file not exist."},
      {"malformed", [](const std::string& f) { write_file(f, "log_out = true\r\nno equals sign\r\n"); },
       "configuration file error."},
  };
  for (const Case& c : cases) {
    const std::string file = path("GlimmerFetch.conf");
    // Clears what the previous case left, including the directory.
    std::filesystem::remove_all(file);
    c.prepare(file);
    // The skip comes after prepare, so the next case's remove_all still cleans up; for root, mode
    // 0 does not block reading.
    if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads anything
    shell.shown.clear();
    // The malformed file sets log_out = true before its bad line, so logging turning on would show
    // that derivation ran.
    settings.set_log_enabled(false);
    const gf::config_load_result result = load();
    EXPECT_TRUE(result.end_process) << c.name;
    EXPECT_EQ(result.exit_code, 0) << c.name;
    ASSERT_EQ(shell.shown.size(), 1u) << c.name;
    EXPECT_EQ(shell.shown[0].text, c.message) << c.name;
    EXPECT_EQ(shell.shown[0].caption, "GlimmerFetch") << c.name;
    EXPECT_FALSE(settings.log_enabled()) << c.name << ": nothing derived";
  }
}

class SaveConfig : public gf::test::TempFolderTest {};

TEST_F(SaveConfig, ReplacesTheFileWholeAndLeavesNothingBeside) {
  const std::string file = path("GlimmerFetch.conf");
  // A mode of 0640 must survive the save, and the folder must end up holding one entry, so no side
  // file may be left behind.
  write_file(file, std::string(5000, 'x'));  // longer than the new text: nothing of it may remain
  ::chmod(file.c_str(), 0640);
  config_map map = {{"using_proxy", "true"},
                    {"proxy", "http://127.0.0.1:8080"},
                    {"save_folder", "USER/Videos"},
                    {"list_maximum", "100"},
                    {"log_out", "false"}};
  ASSERT_TRUE(gf::save_config(folder, map));
  // The map lacks the added settings, so the default block is appended.
  EXPECT_EQ(read_file(file), template_bytes + added_defaults);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1);
}

TEST_F(SaveConfig, UnwritableFolderIsReportedAndKeepsTheOldFile) {
  config_map map;
  // The first call targets a folder that does not exist. Afterwards the folder is made read-only,
  // and the save must fail and leave the old bytes in place.
  EXPECT_FALSE(gf::save_config(folder + "/gone", map));
  // Root ignores folder permissions, so the read-only check could not fail.
  if (::geteuid() == 0) return;  // root writes anywhere
  const std::string file = path("GlimmerFetch.conf");
  write_file(file, template_bytes);
  ::chmod(folder.c_str(), 0500);
  EXPECT_FALSE(gf::save_config(folder, map));
  EXPECT_EQ(read_file(file), template_bytes);
}

}  // namespace
