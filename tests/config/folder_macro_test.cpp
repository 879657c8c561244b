/*
 * Tests the two-way mapping between the folder macros DOCUMENTS, TEMP and USER and real paths.
 * resolve_folder_macro replaces the first macro it finds with its place and reports which macro it
 * used. to_folder_macro turns a path back into macro form. The first three tests pass explicit
 * folder_places, given as documents, temporary folder and profile. The Environment tests use the
 * overloads without places, which take them from environment variables and the user-dirs file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "glimmerfetch/config/Dir_get.h"
#include "glimmerfetch/platform/folders.h"
#include "tests/support/environment.h"

namespace {

using gf::folder_places;

// The usual layout: documents and the temporary folder inside the profile.
const folder_places usual{"/home/ann/Documents", "/home/ann/tmp", "/home/ann"};

// Matching is a plain, case-sensitive substring search in the fixed order DOCUMENTS, TEMP, USER.
// The reported macro is 0, 1 or 2 in that order, and 3 when none is found.
TEST(ResolveFolderMacro, ReplacesTheFirstMacroWhereItStands) {
  struct Case {
    const char* name;
    const char* value;
    int macro;
    std::string path;
  };
  // The word is cut out and the place is spliced in, with no separator handling. For example, in
  // "TEMP/DOCUMENTS" DOCUMENTS is found first at offset 5, so the result is "TEMP/" followed by
  // "/home/ann/Documents". There is no word boundary, so "TEMPORARY" becomes "/home/ann/tmpORARY".
  const Case cases[] = {
      {"documents alone", "DOCUMENTS", 0, "/home/ann/Documents"},
      {"in the middle, nothing added or removed", "/mnt/TEMP", 1, "/mnt//home/ann/tmp"},
      {"doubled separators stay", "TEMP//x/", 1, "/home/ann/tmp//x/"},
      {"TEMP wins over USER", "USER/TEMP", 1, "USER//home/ann/tmp"},
      {"DOCUMENTS wins over TEMP", "TEMP/DOCUMENTS", 0, "TEMP//home/ann/Documents"},
      {"only the first occurrence", "USER/USER", 2, "/home/ann/USER"},
      {"macro beginning a longer word", "TEMPORARY", 1, "/home/ann/tmpORARY"},
      {"lower case is no macro", "/data/temp/user", 3, "/data/temp/user"},
      {"empty value", "", 3, ""},
  };
  for (const Case& c : cases) {
    const gf::folder_resolution r = gf::resolve_folder_macro(c.value, usual);
    EXPECT_EQ(r.macro, c.macro) << c.name;
    EXPECT_EQ(r.path, c.path) << c.name;
  }
  // A place that cannot be found removes the word without replacement.
  EXPECT_EQ(gf::resolve_folder_macro("DOCUMENTS/x", folder_places{"", "/t", "/h"}).path, "/x");
}

// Prefixes are tried in the order temporary folder, profile, documents. The profile is checked
// before documents, so documents inside the profile come back as USER. An empty place never
// matches and does not stop the later checks.
TEST(ToFolderMacro, TempThenUserThenDocuments) {
  struct Case {
    const char* name;
    folder_places places;
    const char* path;
    std::string value;
  };
  const folder_places apart{"/data/Docs", "/tmp", "/home/ann"};
  const Case cases[] = {
      {"temporary folder itself", usual, "/home/ann/tmp", "TEMP"},
      {"inside the temporary folder", usual, "/home/ann/tmp/a", "TEMP/a"},
      {"profile folder itself", usual, "/home/ann", "USER"},
      {"documents inside the profile come back as USER", usual, "/home/ann/Documents/v", "USER/Documents/v"},
      {"documents outside the profile", apart, "/data/Docs/v", "DOCUMENTS/v"},
      {"other capitals stay", usual, "/Home/Ann/x", "/Home/Ann/x"},
      {"elsewhere", usual, "/srv/v", "/srv/v"},
      {"unknown places are skipped", folder_places{"", "", ""}, "/srv/v", "/srv/v"},
      {"an unknown temporary folder does not hide the profile", folder_places{"", "", "/home/ann"},
       "/home/ann/v", "USER/v"},
  };
  for (const Case& c : cases) EXPECT_EQ(gf::to_folder_macro(c.path, c.places), c.value) << c.name;
}

// The round trip does not return the original text. "DOCUMENTS/clips" resolves into the profile,
// and the reverse mapping prefers USER.
TEST(FolderMacros, ResolvingAndReversingGivesAMacroFormBack) {
  const gf::folder_resolution r = gf::resolve_folder_macro("DOCUMENTS/clips", usual);
  EXPECT_EQ(gf::to_folder_macro(r.path, usual), "USER/Documents/clips");
}

using Environment = gf::test::EnvironmentTest;

// Each temporary-folder variable, in several spellings, is cleared so that the fallbacks show.
// With none set the value is "/tmp". TMPDIR is used next, and any case spelling of TEMP beats it.
// A partial name such as "TEM" gives an empty value.
TEST_F(Environment, TempIsFoundWithoutRegardToCaseAndNeverEmpty) {
  set("TEMP", nullptr);
  set("TMP", nullptr);
  set("temp", nullptr);
  set("TMPDIR", nullptr);
  EXPECT_EQ(gf::environment_value("temp"), "/tmp");
  set("TMPDIR", "/var/tmp");
  EXPECT_EQ(gf::environment_value("temp"), "/var/tmp");
  set("Temp", "/scratch");
  EXPECT_EQ(gf::environment_value("temp"), "/scratch");
  EXPECT_EQ(gf::environment_value("TEMP"), "/scratch");
  EXPECT_EQ(gf::environment_value("TEM"), "");
  // Without explicit places, both directions read the same environment value.
  EXPECT_EQ(gf::resolve_folder_macro("TEMP/v").path, "/scratch/v");
  EXPECT_EQ(gf::to_folder_macro("/scratch/v"), "TEMP/v");
}

// HOME gives the profile, and documents default to HOME plus "/Documents". XDG_CONFIG_HOME is
// cleared so that the user-dirs file is looked for under HOME/.config.
TEST_F(Environment, SpecialFolders) {
  set("HOME", folder.c_str());
  set("XDG_CONFIG_HOME", nullptr);
  set("XDG_DOCUMENTS_DIR", nullptr);
  EXPECT_EQ(gf::special_folder_path(gf::csidl_profile), folder);
  EXPECT_EQ(gf::special_folder_path(gf::csidl_personal), folder + "/Documents");
  // An id the function does not handle gives an empty path.
  EXPECT_EQ(gf::special_folder_path(7), "");

  std::filesystem::create_directory(path(".config"));
  // The file's XDG_DOCUMENTS_DIR entry, with $HOME expanded, overrides the default. Its comment
  // line and the other entries are skipped.
  write_file(path(".config/user-dirs.dirs"),
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(gf::special_folder_path(gf::csidl_personal), folder + "/Dokumente");

  set("XDG_DOCUMENTS_DIR", "/elsewhere/docs");
  EXPECT_EQ(gf::special_folder_path(gf::csidl_personal), "/elsewhere/docs");
  EXPECT_EQ(gf::resolve_folder_macro("DOCUMENTS").path, "/elsewhere/docs");
  EXPECT_EQ(gf::resolve_folder_macro("USER/v").path, folder + "/v");

  set("HOME", nullptr);
  set("XDG_DOCUMENTS_DIR", nullptr);
  // Without HOME, neither folder can be found, and both are empty rather than relative.
  EXPECT_EQ(gf::special_folder_path(gf::csidl_profile), "");
  EXPECT_EQ(gf::special_folder_path(gf::csidl_personal), "");
}

}  // namespace
