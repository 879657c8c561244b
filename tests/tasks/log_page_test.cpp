/*
 * Checks the HTML log page ListMake renders for the current run's downloads against a reference
 * page from the test data folder. download fills an entry through the same setters a worker calls.
 * row_classes pulls out each row's class so the alternation can be checked. render_log gives the
 * page as text, and write_log writes that text to a file, returning 1 on success and 0 on failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "glimmerfetch/tasks/List_make.h"
#include "tests/support/temp_folder.h"

namespace {

using gf::ListMake;

// A fixed clock, so the finish time on the page matches the reference page.
std::string fixed_time() {
  return "01/05/2027 07:03:09";
}

std::string golden_page() {
  // Read in binary, so the comparison covers every byte, line endings included.
  std::ifstream in(std::string(GF_TASKS_DATA) + "/one_download.htm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// table_start ends the part of the page that comes before any row, and footer is everything after
// the last row; an empty log is the two joined.
const std::string table_start = "<table class=\"GlimmerFetch\">\n";
const std::string footer = "<tr>\n<td colspan=\"4\"></td>\n</tr>\n</table>\n</body>\n</html>\n";

// The way a worker fills an entry over a download.
void download(ListMake& list, const std::string& id, const std::string& file, const std::string& folder,
              int32_t percent, bool done) {
  list.add_entry(id);
  list.set_title(id, "title of " + id);
  list.set_file(id, file, folder);
  list.set_bytes(id, "2.90 MB");
  list.set_length_text(id, "3:32");
  list.set_percent(id, percent);
  list.set_done(id, done);
  list.set_finish_time(id);
}

std::vector<std::string> row_classes(const std::string& page) {
  std::vector<std::string> classes;
  const std::string mark = "<tr class=\"";
  // Collects the text between each row-opening mark and the next quote; resuming the search at at
  // + 1 finds each mark exactly once.
  for (auto at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
    const auto start = at + mark.size();
    classes.push_back(page.substr(start, page.find('"', start) - start));
  }
  return classes;
}

TEST(RenderLog, OneDownloadGivesTheExactPage) {
  ListMake list(&fixed_time);
  download(list, "vid", "Tom & Jerry.mp4", "/home/ann/Videos", 100, true);
  EXPECT_EQ(list.render_log(), golden_page());
}

TEST(RenderLog, ListsOnlyThisRunsDownloadsWithAlternatingRows) {
  ListMake list(&fixed_time);
  std::istringstream file("old/Loaded earlier/done/1 Bytes\n");
  list.load_list(file);
  list.set_done("nosize", false);  // a task whose size was never learnt
  list.set_finish_time("nosize");
  // The loaded entry and the entry made only by setters are not of this run, so the page has no
  // rows: the reference page's head through the table start, then the footer.
  EXPECT_EQ(list.render_log(),
            golden_page().substr(0, golden_page().find(table_start) + table_start.size()) + footer);

  download(list, "a", "a.mp4", "/v", 100, true);
  download(list, "b", "b.mp4", "/v", 37, false);
  download(list, "c", "c.mp4", "/v", 100, true);
  const std::string page = list.render_log();
  // Row classes alternate starting with dark, whatever each download's outcome.
  EXPECT_EQ(row_classes(page), (std::vector<std::string>{"dark", "light", "dark"}));
  EXPECT_EQ(page.find("Loaded earlier"), std::string::npos);
  EXPECT_EQ(page.find("nosize"), std::string::npos);
  // The last row closes with </tr> right before the footer; the 5 is that tag's length.
  EXPECT_EQ(page.substr(page.size() - footer.size() - 5), "</tr>" + footer);
  // A download that is not done shows Fail, the percent it reached and its finish time.
  EXPECT_NE(page.find("<td width=\"50\" class=\"link\">Fail</td>\n<td width=\"50\" class=\"link\">37%</td>\n"
                      "<td width=\"200\" class=\"link\">finish: 01/05/2027 07:03:09</td>"),
            std::string::npos);
}

TEST(RenderLog, RowsFollowTheListsOrder) {
  ListMake list(&fixed_time);
  download(list, "a", "a.mp4", "/v", 100, true);
  download(list, "b", "b.mp4", "/v", 100, true);
  download(list, "c", "c.mp4", "/v", 100, true);
  // Downloading a again moves it to the end, so its row follows c.
  download(list, "a", "a again.mp4", "/v", 100, true);
  const std::string page = list.render_log();
  const auto at = [&](const std::string& file) { return page.find("subject\">" + file + "<"); };
  ASSERT_NE(at("a again.mp4"), std::string::npos);
  EXPECT_LT(at("b.mp4"), at("c.mp4"));
  EXPECT_LT(at("c.mp4"), at("a again.mp4"));
}

TEST(RenderLog, EscapesMarkupInEveryText) {
  struct escape_case {
    const char* raw;
    const char* shown;
  };
  // Ampersand, angle brackets and the double quote are escaped, an existing entity is escaped
  // again, and the single quote is left as is.
  const escape_case cases[] = {
      {"a&b", "a&amp;b"},     {"<script>", "&lt;script&gt;"}, {"say \"hi\"", "say &quot;hi&quot;"},
      {"&amp;", "&amp;amp;"}, {"it's fine", "it's fine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    ListMake list(&fixed_time);
    list.add_entry("v");
    list.set_file("v", c.raw, c.raw);
    list.set_length_text("v", c.raw);
    list.set_bytes("v", c.raw);
    const std::string page = list.render_log();
    const std::string shown = c.shown;
    // The same escaped text must appear in every kind of cell and in the link, which joins folder
    // and file with a slash.
    EXPECT_NE(page.find("class=\"list\">" + shown + "</td>"), std::string::npos);
    EXPECT_NE(page.find("class=\"list subject\">" + shown + "</a>"), std::string::npos);
    EXPECT_NE(page.find("class=\"link\">" + shown + "</td>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"" + shown + "/" + shown + "\">" + shown + "</a>"), std::string::npos);
  }
}

using LogFile = gf::test::TempFolderTest;

TEST_F(LogFile, ReplacesThePreviousPageWhole) {
  const auto file = path("log.htm");
  write_file(file, std::string(100000, 'x'));
  ListMake list(&fixed_time);
  download(list, "vid", "Tom & Jerry.mp4", "/home/ann/Videos", 100, true);
  // The old file is much longer than the page, so an exact match shows nothing of it was left
  // after the new page.
  ASSERT_EQ(list.write_log(file), 1);
  EXPECT_EQ(read_file(file), golden_page());
  EXPECT_EQ(folder_names(), std::vector<std::string>{"log.htm"});
}

TEST_F(LogFile, UnwritablePlaceReportsFailure) {
  ListMake list;
  EXPECT_EQ(list.write_log(path("missing/log.htm")), 0);
  std::filesystem::create_directory(path("log.htm"));
  // A missing folder and a folder standing at the log path both give 0. The folder stays in place,
  // with nothing new beside it.
  EXPECT_EQ(list.write_log(path("log.htm")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path("log.htm")));
  EXPECT_EQ(folder_names(), std::vector<std::string>{"log.htm"});
}

}  // namespace
