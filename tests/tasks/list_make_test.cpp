/*
 * Checks ListMake in memory: how add_entry and the setters make and fill entries, that find hands
 * out copies, the order entries keep, lookups through many inserts and removals, and how
 * load_task_rows turns the list into table rows. A list built with fixed_time takes its time
 * stamps from that function, so start and finish times are known in advance. A list built without
 * it stamps the local time. Every test builds its own list, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>

#include "glimmerfetch/tasks/List_make.h"

namespace {

using gf::ListMake;

// Passed as the list's clock, so every time stamp equals this text.
std::string fixed_time() {
  return "01/05/2027 07:03:09";
}

TEST(AddEntry, SecondDownloadOfAVideoStartsAFreshEntry) {
  ListMake list(&fixed_time);
  list.add_entry("vid");
  list.set_title("vid", "First");
  list.set_file("vid", "first.mp4", "/videos");
  list.set_bytes("vid", "1.0 MB");
  list.set_length_text("vid", "1:00");
  list.set_percent("vid", 100);
  list.set_done("vid", true);
  list.set_finish_time("vid");

  // A second add_entry for the same identifier clears every field set by the first download and
  // stamps a new start time. The list still holds one entry, not two.
  list.add_entry("vid");
  list.set_title("vid", "Second");

  ASSERT_EQ(list.size(), 1u);
  const auto e = list.find("vid").value();
  EXPECT_EQ(e.video_id, "vid");
  // add_entry sets this_run, which none of the setters do.
  EXPECT_TRUE(e.this_run);
  EXPECT_EQ(e.title, "Second");
  EXPECT_EQ(e.start_time, "01/05/2027 07:03:09");
  EXPECT_EQ(e.file_name, "");
  EXPECT_EQ(e.folder, "");
  EXPECT_EQ(e.bytes, "");
  EXPECT_EQ(e.length_text, "");
  EXPECT_EQ(e.percent, 0);
  EXPECT_FALSE(e.done);
  EXPECT_EQ(e.finish_time, "");
}

// Another thread reads a found entry while downloads change the list: it must be a copy of its own.
TEST(Find, AFoundEntryKeepsItsValuesWhenTheListsEntryChangesOrGoes) {
  ListMake list(&fixed_time);
  list.add_entry("vid");
  list.set_file("vid", "first.mp4", "/videos");
  list.set_length_text("vid", "1:00");
  // find returns a value. Both this copy and the copy assigned from it must keep their strings
  // after the list's entry changes and is erased.
  const ListMake::_ found = list.find("vid").value();
  ListMake::_ assigned;
  assigned = found;

  // Different strings, empty strings and then removal would all show through if the found entry
  // shared storage with the list's entry.
  list.set_file("vid", "second.mp4", "");
  list.set_length_text("vid", "");
  list.remove_entry("vid");

  for (const ListMake::_* e : {&found, static_cast<const ListMake::_*>(&assigned)}) {
    EXPECT_EQ(e->file_name, "first.mp4");
    EXPECT_EQ(e->folder, "/videos");
    EXPECT_EQ(e->length_text, "1:00");
    EXPECT_EQ(e->start_time, fixed_time());
    EXPECT_TRUE(e->finish_time.empty());
  }
}

TEST(AddEntry, StampsTheLocalTimeAsMonthDayYear) {
  // This list has no clock function, so it stamps the real time and only the shape of the text can
  // be checked.
  ListMake list;
  list.add_entry("vid");
  list.set_finish_time("vid");
  // "mm/dd/yyyy hh:nn:ss": digits everywhere but at the separators.
  const auto fits = [](const std::string& t) {
    const std::string shape = "00/00/0000 00:00:00";
    if (t.size() != shape.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // Each position marked 0 in the shape must be a digit, and every other position must match
      // the separator exactly. For example, a month written without a leading zero changes the
      // length and fails.
      if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != shape[i]) return false;
    }
    return true;
  };
  const auto e = list.find("vid").value();
  EXPECT_TRUE(fits(e.start_time)) << e.start_time;
  EXPECT_TRUE(fits(e.finish_time)) << e.finish_time;
}

// A setter for a video without an entry makes one that holds only the identifier and that value, not
// counted as a download of this run.
TEST(Setters, MakeTheMissingEntryWithOnlyTheirValue) {
  struct setter_case {
    const char* name;
    std::function<void(ListMake&)> call;
    std::function<void(ListMake::_&)> expect;
  };
  const setter_case cases[] = {
      {"set_title", [](ListMake& l) { l.set_title("v", "T"); }, [](ListMake::_& e) { e.title = "T"; }},
      {"set_file", [](ListMake& l) { l.set_file("v", "f.mp4", "/d"); },
       [](ListMake::_& e) {
         e.file_name = "f.mp4";
         e.folder = "/d";
       }},
      {"set_bytes", [](ListMake& l) { l.set_bytes("v", "3 Bytes"); },
       [](ListMake::_& e) { e.bytes = "3 Bytes"; }},
      {"set_length_text", [](ListMake& l) { l.set_length_text("v", "0:03"); },
       [](ListMake::_& e) { e.length_text = "0:03"; }},
      {"set_percent", [](ListMake& l) { l.set_percent("v", 42); }, [](ListMake::_& e) { e.percent = 42; }},
      {"set_done", [](ListMake& l) { l.set_done("v", true); }, [](ListMake::_& e) { e.done = true; }},
      {"set_finish_time", [](ListMake& l) { l.set_finish_time("v"); },
       [](ListMake::_& e) { e.finish_time = fixed_time(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListMake list(&fixed_time);
    // Each case gets a fresh list, so the entry made by one setter cannot leak into the next. want
    // starts as a default entry and gets only the identifier and that setter's field, so every
    // other field must still be at its default.
    c.call(list);
    ListMake::_ want;
    want.video_id = "v";
    c.expect(want);
    const auto got = list.find("v");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->video_id, want.video_id);
    // A setter never marks the entry as made in this run and never stamps a start time.
    EXPECT_EQ(got->this_run, false);
    EXPECT_EQ(got->title, want.title);
    EXPECT_EQ(got->file_name, want.file_name);
    EXPECT_EQ(got->folder, want.folder);
    EXPECT_EQ(got->bytes, want.bytes);
    EXPECT_EQ(got->length_text, want.length_text);
    EXPECT_EQ(got->percent, want.percent);
    EXPECT_EQ(got->done, want.done);
    EXPECT_EQ(got->start_time, "");
    EXPECT_EQ(got->finish_time, want.finish_time);
  }
}

TEST(RemoveEntry, ErasesOnlyThatVideoAndIgnoresUnknownOnes) {
  ListMake list;
  list.add_entry("a");
  list.add_entry("b");
  list.remove_entry("a");
  // Removing an unknown identifier changes nothing, and the other entry is unaffected.
  list.remove_entry("never-there");
  EXPECT_FALSE(list.find("a").has_value());
  EXPECT_TRUE(list.find("b").has_value());
  EXPECT_EQ(list.size(), 1u);
}

std::string order_of(const ListMake& list) {
  std::string ids;
  // Joins the identifiers in for_each_entry order with single spaces, giving one string that is
  // easy to compare.
  list.for_each_entry([&](const ListMake::_& e) { ids += (ids.empty() ? "" : " ") + e.video_id; });
  return ids;
}

// The list keeps the order in which its entries were made, so the newest downloads are the ones the
// list file keeps.
TEST(ListOrder, EntriesStayInTheOrderTheyWereMade) {
  ListMake list(&fixed_time);
  const struct {
    const char* name;
    std::function<void()> act;
    const char* order;
  } steps[] = {
      {"loaded in file order, a repeated line counts where it stands",
       [&] {
         // The repeated a line moves a to where that later line stands, so b comes before a.
         std::istringstream file("c/C/done/1 Bytes\na/A/done/1 Bytes\nb/B/fail/\na/A again/done/2 Bytes\n");
         list.load_list(file);
       },
       "c b a"},
      {"a new download at the end", [&] { list.add_entry("d"); }, "c b a d"},
      {"downloaded again: to the end", [&] { list.add_entry("c"); }, "b a d c"},
      {"made by a setter: at the end", [&] { list.set_done("e", true); }, "b a d c e"},
      {"a setter on an entry leaves it in place", [&] { list.set_title("b", "Beta"); }, "b a d c e"},
      {"removed", [&] { list.remove_entry("a"); }, "b d c e"},
  };
  // The steps run in order on one list, and each expected order builds on the one before.
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(order_of(list), s.order) << s.name;
  }
  // A limit of 3 keeps the newest entries and drops the oldest, b; the lines follow list order.
  // Entries made by add_entry or a setter alone have an empty title and size, written as the empty
  // fields shown.
  EXPECT_EQ(list.list_text(3), "d//fail/\nc//fail/\ne//done/\n");
  EXPECT_EQ(list.list_text(10), "b/Beta/fail/\nd//fail/\nc//fail/\ne//done/\n");
}

// Identifiers too long to be stored inline, made again by each way an entry can be made: every one
// stays findable under its own text, whatever became of the string it was given in.
TEST(ListOrder, LongIdentifiersStayFindableWhenTheirEntryIsMadeAgain) {
  ListMake list(&fixed_time);
  const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
  std::istringstream file(a + "/A/done/1 Bytes\n" + b + "/B/done/1 Bytes\n" + a + "/A again/fail/2 Bytes\n");
  list.load_list(file);
  // Each call gets a temporary string that ends with the call, so the list must keep the
  // identifier as its own copy for lookups to work.
  list.add_entry(std::string(b));
  list.set_title(std::string(c), "C");
  list.set_title(std::string(b), "B again");

  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.find(a).value().title, "A again");
  EXPECT_EQ(list.find(b).value().title, "B again");
  EXPECT_TRUE(list.find(b).value().this_run);
  EXPECT_EQ(list.find(c).value().title, "C");
  list.remove_entry(std::string(b));
  EXPECT_FALSE(list.find(b).has_value());
  // b is gone. a stands where its later file line put it, and c follows.
  EXPECT_EQ(list.list_text(10), a + "/A again/fail/2 Bytes\n" + c + "/C/fail/\n");
}

// Enough entries that the index grows several times and identifiers share probe runs; removals in the
// middle of such runs must leave every other entry findable, and a removed one made again.
TEST(ListOrder, ThousandsOfEntriesStayFindableAcrossRemovals) {
  ListMake list(&fixed_time);
  constexpr int count = 3000;
  const auto id = [](int i) { return "v" + std::to_string(i); };
  for (int i = 0; i < count; ++i) list.set_title(id(i), "T" + std::to_string(i));
  for (int i = 0; i < count; i += 3) list.remove_entry(id(i));
  // Every third identifier is removed and every sixth is made again by set_bytes, so the size is
  // 3000 - 1000 + 500 = 2500.
  for (int i = 0; i < count; i += 6) list.set_bytes(id(i), "again");

  EXPECT_EQ(list.size(), static_cast<std::size_t>(count - count / 3 + count / 6));
  for (int i = 0; i < count; ++i) {
    const auto entry = list.find(id(i));
    // An entry made again holds only the new bytes; its old title went with the removal.
    if (i % 6 == 0) {
      ASSERT_TRUE(entry.has_value()) << i;
      EXPECT_EQ(entry->bytes, "again");
      EXPECT_EQ(entry->title, "");
    } else if (i % 3 == 0) {
      EXPECT_FALSE(entry.has_value()) << i;
    } else {
      ASSERT_TRUE(entry.has_value()) << i;
      EXPECT_EQ(entry->title, "T" + std::to_string(i));
    }
  }
}

TEST(LoadTaskRows, EmptyListLeavesTheFirstTaskIndexZeroInRowOne) {
  ListMake list;
  gf::task_records table;
  std::atomic<int32_t> count{0};
  table.reserve(10);
  EXPECT_EQ(gf::load_task_rows(list, table, count), 0);
  EXPECT_EQ(count.load(), 0);
  // An empty list adds no rows and leaves the counter at 0. The next task appended therefore takes
  // index 0 and lands in row 1: rows count from 1, task indexes from 0.
  EXPECT_EQ(table.append(count++), 1);
  EXPECT_EQ(table.row_of(0), 1);
}

TEST(LoadTaskRows, OneRowPerEntryWithDoneOrFailAndTheTitle) {
  ListMake list;
  // The third line's state is neither done nor fail, and load_task_rows shows every entry that is
  // not done as Fail.
  std::istringstream file("aaa/Alpha/done/1 Bytes\nbbb/Beta/fail/\nccc/Gamma/weird/2 Bytes\n");
  list.load_list(file);
  gf::task_records table;
  std::atomic<int32_t> count{0};
  // A list longer than the configured capacity is still shown whole: the table grows.
  table.reserve(1);
  // The return value and the counter both equal the number of rows added.
  EXPECT_EQ(gf::load_task_rows(list, table, count), 3);
  EXPECT_EQ(count.load(), 3);
  const char* const file_order[] = {"aaa", "bbb", "ccc"};
  for (int32_t row = 1; row <= 3; ++row) {
    const auto r = table.record_at_row(row).value();
    EXPECT_EQ(r.video_id, file_order[row - 1]);  // oldest first
    // sn holds the row number as text, and row r holds task index r - 1.
    EXPECT_EQ(r.sn, std::to_string(row));
    EXPECT_EQ(table.task_at_row(row), row - 1);
    const auto e = list.find(r.video_id).value();
    EXPECT_EQ(r.title, e.title);
    EXPECT_EQ(r.bytes, e.bytes);
    EXPECT_EQ(r.status, r.video_id == "aaa" ? "Done" : "Fail");
  }
}

}  // namespace
