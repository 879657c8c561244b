/*
 * Tests two readers of help files. read_help_contents turns a sitemap page into entries of name,
 * page and list depth. It must cope with lower case, unquoted values, comments, other object
 * types, cut-off input and unbalanced list ends. read_help_system reads a binary record after its
 * four-byte version and picks three texts out of it. Both tests run a table of rows and name the
 * failing row.
 */
#include "glimmerfetch/parsing/help_contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gf::help_entry;

TEST(ReadHelpContents, SitemapObjectsWithTheirDepth) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<help_entry> entries;
  };
  const std::string item = R"(<LI><OBJECT type="text/sitemap"><param name="Name" value="Intro"><param name="Local" value="index.htm"></OBJECT>)";
  // Depth counts the UL lists open around an object and never goes below 0. The unknown &bogus;
  // reference stays as written, and an object with neither Name nor Local gives no entry.
  const Case cases[] = {
      {"one entry", "<UL>" + item + "</UL>", {{"Intro", "index.htm", 0}}},
      {"nested lists",
       "<UL>" + item + "<UL>" + item + "<UL>" + item + "</UL></UL>" + item + "</UL>",
       {{"Intro", "index.htm", 0}, {"Intro", "index.htm", 1}, {"Intro", "index.htm", 2}, {"Intro", "index.htm", 0}}},
      {"lower case, single quotes, unquoted values",
       "<ul><li><object type='text/sitemap'><param name=name value=Start><param name=local value=a.htm#top></object></ul>",
       {{"Start", "a.htm#top", 0}}},
      {"character references", R"(<ul><object type="text/sitemap"><param name="Name" value="Q &amp; A &#233; &#x263A; &bogus;"></object></ul>)",
       {{"Q & A \xc3\xa9 \xe2\x98\xba &bogus;", "", 0}}},
      {"other objects are not entries",
       R"(<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT><ul>)" + item + "</ul>",
       {{"Intro", "index.htm", 0}}},
      {"an object with neither name nor page", R"(<ul><object type="text/sitemap"></object></ul>)", {}},
      {"a commented-out entry", "<ul><!-- " + item + " -->" + item + "</ul>", {{"Intro", "index.htm", 0}}},
      {"a page cut inside a value", R"(<ul><object type="text/sitemap"><param name="Name" value="Cut)",
       {{"Cut", "", 0}}},
      {"a page cut after the name", R"(<ul><object type="text/sitemap"><param name="Name" value="Half">)",
       {{"Half", "", 0}}},
      {"more list ends than starts", "</ul></ul>" + item, {{"Intro", "index.htm", 0}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gf::read_help_contents(c.page), c.entries) << c.name;
}

TEST(ReadHelpSystem, TitleContentsAndFirstPage) {
  // Builds one record entry: the code, a zero byte, the text length including its terminating
  // zero, a zero byte, then the text. entry(3, "Title") gives {3, 0, 6, 0} followed by "Title" and
  // a zero.
  const auto entry = [](int code, const std::string& text) {
    const std::string data = text + '\0';
    return std::string{static_cast<char>(code), '\0', static_cast<char>(data.size()), '\0'} + data;
  };
  const std::string version("\x03\0\0\0", 4);
  struct Case {
    const char* name;
    std::string record;
    gf::help_system system;
  };
  // Entries coded 0, 2 and 3 fill the first, second and third member of help_system; entries with
  // other codes are skipped.
  const Case cases[] = {
      {"the three texts among others",
       version + entry(9, "HHA Version 4.74") + entry(2, "index.htm") + entry(3, "GlimmerFetch Help") +
           entry(0, "toc.hhc") + entry(1, "index.hhk"),
       {"toc.hhc", "index.htm", "GlimmerFetch Help"}},
      {"an entry longer than the record is not read",
       version + entry(3, "Title") + std::string("\0\0\x40\0toc", 7), {"", "", "Title"}},
      {"only the version", version, {}},
      {"shorter than the version", std::string("\x03\0", 2), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gf::read_help_system(c.record), c.system) << c.name;
}

}  // namespace
