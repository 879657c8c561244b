/*
 * Checks how ListMake reads and writes its list file, where each entry is one line holding
 * identifier, title, done or fail, and size, separated by slashes. Loading goes through load_list,
 * from a stream or from a path. Saving goes through save_list with a line limit, and list_text
 * gives the same text without a file. The file tests run in a fresh TempFolderTest folder, and
 * folder_names confirms after each save that nothing but the expected files is there. Several
 * tests save, load back and compare, so the reader and the writer must keep one layout and one way
 * of replacing line breaks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "glimmerfetch/tasks/List_make.h"
#include "tests/support/temp_folder.h"

namespace {

using gf::ListMake;

// Test data files live under the folder the build names in GF_TASKS_DATA; only the file name
// varies per test.
std::string data_file(const std::string& name) {
  return std::string(GF_TASKS_DATA) + "/" + name;
}

// Loads one list text and returns its single entry by walking for_each_entry, because the parsed
// identifier is itself under test and cannot be handed to find. The expectations run inside the
// helper, so a case yielding zero or several entries fails here.
ListMake::_ only_entry(const std::string& text) {
  ListMake list;
  std::istringstream in(text);
  EXPECT_EQ(list.load_list(in), 1);
  EXPECT_EQ(list.size(), 1u);
  ListMake::_ found;
  list.for_each_entry([&](const ListMake::_& e) { found = e; });
  return found;
}

TEST(LoadList, SplitsEachLineIntoItsFourFields) {
  struct line_case {
    const char* line;
    const char* video_id;
    const char* title;
    bool done;
    const char* bytes;
  };
  // A line splits at its first slash and its last two slashes, so a title keeps any slashes inside
  // it: "abc/AC/DC/done/2.90 MB" gives abc, then AC/DC, then done, then 2.90 MB. Only the exact
  // text done marks an entry done; Done, "done " and fail all read as not done. A carriage return
  // stays in the size, because only the line feed ends a line. In the two non-ASCII cases, the
  // expected values show the first title's two bytes replaced by two question marks and the second
  // title kept unchanged.
  const line_case cases[] = {
      {"abc/Title/done/1.50 MB", "abc", "Title", true, "1.50 MB"},
      {"abc/Title/fail/1.50 MB", "abc", "Title", false, "1.50 MB"},
      {"abc/Title/Done/1.50 MB", "abc", "Title", false, "1.50 MB"},
      {"abc/Title/done /1.50 MB", "abc", "Title", false, "1.50 MB"},
      // A title keeps its slashes; state and size are the last two fields.
      {"abc/AC/DC/done/2.90 MB", "abc", "AC/DC", true, "2.90 MB"},
      {"abc//done/1 Bytes", "abc", "", true, "1 Bytes"},
      // What a task that failed before its size was known leaves behind.
      {"abc//fail/", "abc", "", false, ""},
      {"abc/Title/done/1 Bytes\r", "abc", "Title", true, "1 Bytes\r"},
      {"abc/\xff\xfe/done/1 Bytes", "abc", "??", true, "1 Bytes"},
      {"abc/\xc3\xa9t\xc3\xa9/done/1 Bytes", "abc", "\xc3\xa9t\xc3\xa9", true, "1 Bytes"},
      // Fewer than three slashes: each missing one leaves the rest of the line to all later fields.
      {"nofields", "nofields", "nofields", false, "nofields"},
      {"done", "done", "done", true, "done"},
      {"abc/only", "abc", "only", false, "only"},
      {"abc/Title/done", "abc", "Title", true, "done"},
      {"abc//done", "abc", "", true, "done"},
      {"/Title/done/1 Bytes", "", "Title", true, "1 Bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case gets its own line feed, so the parser always sees one complete line.
    const auto e = only_entry(std::string(c.line) + "\n");
    EXPECT_EQ(e.video_id, c.video_id);
    EXPECT_EQ(e.title, c.title);
    EXPECT_EQ(e.done, c.done);
    EXPECT_EQ(e.bytes, c.bytes);
    // No loaded entry counts as made in this run, which keeps loaded entries out of the log page.
    EXPECT_FALSE(e.this_run);
  }
}

TEST(LoadList, SkipsLinesOfNoneOrOneByteAndKeepsTheLastOfTwoEqualIdentifiers) {
  ListMake list;
  // The empty line, the lone x and the lone carriage return are all lines of at most one byte and
  // are skipped. The last line has no final line feed and is still read.
  std::istringstream in("\nx\nabc/Old/done/1 Bytes\n\r\nabc/New/fail/2 Bytes\nzz/Last line/done/3 Bytes");
  EXPECT_EQ(list.load_list(in), 1);
  EXPECT_EQ(list.size(), 2u);
  // Of the two abc lines, the later one wins whole: title, state and size all come from it.
  const auto abc = list.find("abc").value();
  EXPECT_EQ(abc.title, "New");
  EXPECT_FALSE(abc.done);
  EXPECT_EQ(abc.bytes, "2 Bytes");
  EXPECT_EQ(list.find("zz")->bytes, "3 Bytes");
}

// A list far longer than any read buffer, its lines of many lengths so that line feeds fall at every
// offset of a block, reads back entry for entry and in order.
TEST(LoadList, ReadsALongListWhateverWhereItsLinesEnd) {
  std::string text;
  for (int i = 0; i < 6000; ++i)
    text += "id" + std::to_string(i) + "/" + std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)) +
            "\xc3\xa9" + (i % 3 ? "/done/" : "/fail/") + std::to_string(i) + " KB\n";
  // Guards the premise that the text is larger than 200 KiB, well beyond one read block.
  ASSERT_GT(text.size(), 200u * 1024u);
  ListMake list;
  std::istringstream in(text);
  EXPECT_EQ(list.load_list(in), 1);
  EXPECT_EQ(list.size(), 6000u);
  // With a limit equal to the entry count, list_text must give back the input byte for byte, which
  // checks both the order and the field layout.
  EXPECT_EQ(list.list_text(6000), text);
}

// A reader with a fixed line buffer never got past this file.
TEST(LoadList, ReadsLinesLongerThan255Bytes) {
  ListMake list;
  EXPECT_EQ(list.load_list(data_file("long_line.lst")), 1);
  ASSERT_EQ(list.size(), 2u);
  std::string title;
  // Eighty copies of a three-byte sequence make a 240-byte title; with the identifier, state and
  // size added, the line passes 255 bytes.
  for (int i = 0; i < 80; ++i) title += "\xe3\x81\x82";
  EXPECT_EQ(list.find("dQw4w9WgXcQ")->title, title);
  EXPECT_TRUE(list.find("dQw4w9WgXcQ")->done);
  EXPECT_EQ(list.find("jNQXAC9IVRw")->title, "Me at the zoo");
}

TEST(LoadList, KeepsTitlesWithSlashesFromAnExistingFile) {
  ListMake list;
  EXPECT_EQ(list.load_list(data_file("slash_title.lst")), 1);
  // The title comes back whole with its slashes.
  const auto live = list.find("kJQP7kiw5Fk").value();
  EXPECT_EQ(live.title, "AC/DC - Live at River Plate");
  EXPECT_TRUE(live.done);
  EXPECT_EQ(live.bytes, "2.90 MB");
  // An entry with an empty title and an empty size reads as not done, with both fields empty.
  const auto failed = list.find("9bZkp7q19f0").value();
  EXPECT_EQ(failed.title, "");
  EXPECT_FALSE(failed.done);
  EXPECT_EQ(failed.bytes, "");
}

using ListFile = gf::test::TempFolderTest;

TEST_F(ListFile, MissingFileIsCreatedEmptyAndTheListKept) {
  ListMake list;
  list.add_entry("kept");
  const auto file = path("glimmerfetch.lst");
  // A missing file makes load_list return 0 and leave an empty file in its place. The entry added
  // before the load stays in the list.
  EXPECT_EQ(list.load_list(file), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(read_file(file), "");
  EXPECT_EQ(list.size(), 1u);

  ListMake fresh;
  // Loading the now-empty file returns 1 and gives no entries, so an empty file counts as a
  // successful read.
  EXPECT_EQ(fresh.load_list(file), 1);
  EXPECT_EQ(fresh.size(), 0u);
}

// A list file that is there but cannot be read may be the user's only copy of the history: the saves
// at each task end and at closing must not replace it.
TEST_F(ListFile, AListFileThatCouldNotBeReadIsNeverWritten) {
  const auto file = path("glimmerfetch.lst");
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a link that leads to itself", [&] { std::filesystem::create_symlink("glimmerfetch.lst", file); }},
      {"a link that leads nowhere", [&] { std::filesystem::create_symlink("elsewhere/list", file); }},
      {"a folder", [&] { std::filesystem::create_directory(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    c.make();
    // symlink_status looks at the link itself rather than its target, so the comparison after the
    // saves shows that neither the link nor the folder was replaced.
    const auto before = std::filesystem::symlink_status(file).type();
    ListMake list;
    EXPECT_EQ(list.load_list(file), 0);
    list.add_entry("new");
    // After a failed load, every save to that path returns 0, not just the first one.
    EXPECT_EQ(list.save_list(file, 10), 0);
    EXPECT_EQ(list.save_list(file, 10), 0);
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
    // No temporary file may stay beside the untouched entry either.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"glimmerfetch.lst"});
  }
}

TEST_F(ListFile, WritesOneLinePerEntryInTheExactLayout) {
  ListMake list;
  // The setters make both entries without add_entry. The expected text keeps the first title's
  // bytes, and writes the lone byte in the second title as a question mark. A fail entry whose
  // size was never set ends with an empty field after fail/.
  list.set_title("abc", "Caf\xc3\xa9");
  list.set_done("abc", true);
  list.set_bytes("abc", "2.90 MB");
  list.set_title("failed", "bad \xe9 byte");
  list.set_done("failed", false);
  const auto file = path("glimmerfetch.lst");
  ASSERT_EQ(list.save_list(file, 10), 1);

  EXPECT_EQ(read_file(file), "abc/Caf\xc3\xa9/done/2.90 MB\nfailed/bad ? byte/fail/\n");
  EXPECT_EQ(folder_names(), std::vector<std::string>{"glimmerfetch.lst"});
}

// What is saved reads back to the same values and saves again to the same lines.
TEST_F(ListFile, SavedListReadsBackTheSame) {
  ListMake list;
  struct kept {
    const char* id;
    const char* title;
    bool done;
    const char* bytes;
  };
  // Covers slashes in a title, a size past 4 GiB, a title of non-ASCII bytes, and an entry with
  // empty title and size.
  const kept entries[] = {
      {"aaaaaaaaaaa", "Plain", true, "1.50 MB"},
      {"bbbbbbbbbbb", "AC/DC / Back in Black", true, "117.80 MB"},
      {"eeeeeeeeeee", "Past 4 GiB", true, "4608.10 MB"},
      {"ccccccccccc", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", false, "1024 Bytes"},
      {"ddddddddddd", "", false, ""},
  };
  for (const auto& e : entries) {
    list.add_entry(e.id);
    list.set_title(e.id, e.title);
    list.set_done(e.id, e.done);
    list.set_bytes(e.id, e.bytes);
    // File name and folder are set only to show later that the file does not keep them.
    list.set_file(e.id, "not kept.mp4", "/not/kept");
  }
  const auto file = path("glimmerfetch.lst");
  ASSERT_EQ(list.save_list(file, 100), 1);

  ListMake back;
  ASSERT_EQ(back.load_list(file), 1);
  ASSERT_EQ(back.size(), std::size(entries));
  for (const auto& e : entries) {
    SCOPED_TRACE(e.id);
    const auto got = back.find(e.id).value();
    EXPECT_EQ(got.title, e.title);
    EXPECT_EQ(got.done, e.done);
    EXPECT_EQ(got.bytes, e.bytes);
    // The file layout has no field for the file name, so it comes back empty.
    EXPECT_EQ(got.file_name, "");
    EXPECT_FALSE(got.this_run);
  }
  const auto again = path("again.lst");
  ASSERT_EQ(back.save_list(again, 100), 1);
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
  };
  // Saving the loaded list again must give the same lines. Both sides are sorted first, so only
  // content is compared, not order.
  EXPECT_EQ(lines(read_file(again)), lines(read_file(file)));
}

// Titles come from the service: a line break in one must not end its line and start a forged entry.
TEST_F(ListFile, LineBreaksInAFieldAreWrittenAsSpaces) {
  ListMake list;
  list.add_entry("abc");
  list.set_title("abc", "Real\nxyz/Forged/done/1 Bytes\r\nend");
  list.set_bytes("abc", "1.50\r\nMB");
  list.set_done("abc", false);
  const auto file = path("glimmerfetch.lst");
  ASSERT_EQ(list.save_list(file, 10), 1);
  // Each line feed and each carriage return becomes one space, so the CRLF pair becomes two
  // spaces. Reading back splits at the last two slashes, so the text that looks like an entry
  // stays inside the title.
  EXPECT_EQ(read_file(file), "abc/Real xyz/Forged/done/1 Bytes  end/fail/1.50  MB\n");

  ListMake back;
  ASSERT_EQ(back.load_list(file), 1);
  ASSERT_EQ(back.size(), 1u);
  const auto got = back.find("abc").value();
  EXPECT_EQ(got.title, "Real xyz/Forged/done/1 Bytes  end");
  EXPECT_FALSE(got.done);
  EXPECT_EQ(got.bytes, "1.50  MB");
}

TEST_F(ListFile, WritesAtMostLimitLines) {
  ListMake list;
  for (int i = 0; i < 5; ++i) list.set_done("v" + std::to_string(i), true);
  const auto file = path("glimmerfetch.lst");
  // Each pair is a limit and the expected line count, which is the smaller of the limit and the
  // five entries. A limit of zero or below writes an empty file, and the save still returns 1.
  const std::pair<int32_t, std::size_t> cases[] = {{3, 3}, {5, 5}, {9, 5}, {0, 0}, {-1, 0}};
  for (const auto& [limit, lines] : cases) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(list.save_list(file, limit), 1);
    const std::string text = read_file(file);
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), lines);
    ListMake back;
    // Reading back must give the same count, so each line written is a whole entry.
    back.load_list(file);
    EXPECT_EQ(back.size(), lines);
  }
}

TEST_F(ListFile, FailedSaveLeavesTheOldFileAndNoLeftovers) {
  ListMake list;
  list.set_done("abc", true);
  // A path inside a missing folder makes the save return 0.
  EXPECT_EQ(list.save_list(path("no such folder/glimmerfetch.lst"), 10), 0);

  // A folder in the list file's place cannot be replaced by a file.
  const auto blocked = path("glimmerfetch.lst");
  std::filesystem::create_directory(blocked);
  write_file(path("glimmerfetch.lst/inside"), "old");
  // The save returns 0 and does not touch the folder or the file inside it.
  EXPECT_EQ(list.save_list(blocked, 10), 0);
  EXPECT_EQ(read_file(path("glimmerfetch.lst/inside")), "old");
  EXPECT_EQ(folder_names(), std::vector<std::string>{"glimmerfetch.lst"});
}

TEST_F(ListFile, SaveReplacesTheOldFileWhole) {
  const auto file = path("glimmerfetch.lst");
  write_file(file, "old1/Old one/done/1 Bytes\nold2/Old two/done/1 Bytes\n");
  ListMake list;
  list.set_done("new", false);
  ASSERT_EQ(list.save_list(file, 10), 1);
  // The old lines are gone: the save writes only the list's own entries and does not merge with
  // what the file held.
  EXPECT_EQ(read_file(file), "new//fail/\n");
}

}  // namespace
