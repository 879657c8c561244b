/*
 * Checks parse_results on ParserSearch, which scans a page for links to watch pages and gathers
 * (identifier, title) pairs into the parser's results member, returning a count and an error text.
 * A table of pages built from the heading and link helpers fixes which links count, how titles are
 * decoded and where the scan stops. Other tests show two more outcomes: a page with no watch link
 * returns -1 and leaves earlier results alone, and a title the decoder rejects returns its message
 * and empties the results.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "glimmerfetch/parsing/Parser.h"

namespace {

using Results = std::vector<std::pair<std::string, std::string>>;

// Passes the bytes with an explicit length narrowed to 32 bits, so a page may hold a NUL; the NUL
// case shows the scan still ends there.
gf::results_outcome parse(gf::ParserSearch& p, const std::string& page) {
  return p.parse_results(page.data(), static_cast<std::int32_t>(page.size()));
}

// A watch link inside an h3 with the class marker; once any such link is on the page, plain links
// are not listed (second case).
std::string heading(const std::string& id, const std::string& title) {
  return "<h3><a href=\"/watch?v=" + id + "\" class=\"yt\" title=\"" + title + "\">x</a></h3>\n";
}

std::string link(const std::string& id, const std::string& title) {
  return "<a href=\"/watch?v=" + id + "\" title=\"" + title + "\">x</a>\n";
}

TEST(ParseResults, PagesAndTheirResults) {
  struct Case {
    const char* name;
    std::string page;
    int count;
    Results results;
  };
  // In every case count equals the number of pairs. A repeated video is listed again, and a title
  // is URL-decoded with plus read as a space, while character references are left as they are.
  const Case cases[] = {
      {"heading links in page order, twice-linked video listed twice",
       heading("aaaaaaaaaaa", "One") + heading("bbbbbbbbbbb", "Two") + heading("aaaaaaaaaaa", "One"),
       3,
       {{"aaaaaaaaaaa", "One"}, {"bbbbbbbbbbb", "Two"}, {"aaaaaaaaaaa", "One"}}},
      {"heading marker wins over a lone plain link",
       link("ccccccccccc", "Plain") + heading("aaaaaaaaaaa", "One"),
       1,
       {{"aaaaaaaaaaa", "One"}}},
      {"plain links when no heading link",
       link("ccccccccccc", "Plain") + link("ddddddddddd", "P2"),
       2,
       {{"ccccccccccc", "Plain"}, {"ddddddddddd", "P2"}}},
      {"empty title adds nothing, the scan goes on",
       heading("aaaaaaaaaaa", "") + heading("bbbbbbbbbbb", "Two"),
       1,
       {{"bbbbbbbbbbb", "Two"}}},
      {"url-form title",
       heading("aaaaaaaaaaa", "Caf%C3%A9+au+lait"),
       1,
       {{"aaaaaaaaaaa", "Caf\xC3\xA9 au lait"}}},
      {"character references stay",
       heading("aaaaaaaaaaa", "Tom &amp; Jerry 100%%"),
       1,
       {{"aaaaaaaaaaa", "Tom &amp; Jerry 100%"}}},
      {"page cut inside the identifier keeps what came before",
       heading("aaaaaaaaaaa", "One") + "<h3><a href=\"/watch?v=bbbb",
       1,
       {{"aaaaaaaaaaa", "One"}}},
      {"marker without a title after it",
       heading("aaaaaaaaaaa", "One") + heading("bbbbbbbbbbb", "x").substr(0, 40),
       1,
       {{"aaaaaaaaaaa", "One"}}},
      {"title without a closing quote", "<a href=\"/watch?v=aaaaaaaaaaa\" title=\"open", 0, {}},
      {"NUL ends the page",
       heading("aaaaaaaaaaa", "One") + std::string(1, '\0') + heading("bbbbbbbbbbb", "Two"),
       1,
       {{"aaaaaaaaaaa", "One"}}},
  };
  for (const Case& c : cases) {
    gf::ParserSearch p;
    const gf::results_outcome out = parse(p, c.page);
    EXPECT_EQ(out.count, c.count) << c.name;
    EXPECT_EQ(out.error, "") << c.name;
    EXPECT_EQ(p.results, c.results) << c.name;
  }
}

TEST(ParseResults, NoMarkerLeavesResultsAlone) {
  gf::ParserSearch p;
  p.results = {{"kept", "kept"}};
  EXPECT_EQ(parse(p, "<html><a href=\"/channel/x\" title=\"y\"></html>").count, -1);
  EXPECT_EQ(p.results, (Results{{"kept", "kept"}}));
  EXPECT_EQ(p.parse_results(nullptr, 0).count, -1);
}

TEST(ParseResults, DecodingFailureAbandonsTheParseWithItsMessage) {
  struct Case {
    std::string title;
    std::string error;
  };
  const Case cases[] = {
      {"50%+off", "Invalid URL encoded character (%+o) at position 3"},
      {"ab%4", "Error decoding URL style (%XX) encoded string at position 3"},
      {"%", "Error decoding URL style (%XX) encoded string at position 1"},
      {"x%zz", "Invalid URL encoded character (%zz) at position 2"},
  };
  for (const Case& c : cases) {
    gf::ParserSearch p;
    // Positions are 1-based and point at the percent sign: in "x%zz" it is the second byte, so
    // position 2. The good first heading still leaves no results, so the failure discards pairs
    // already found.
    const gf::results_outcome out =
        parse(p, heading("aaaaaaaaaaa", "Good") + heading("bbbbbbbbbbb", c.title));
    EXPECT_EQ(out.error, c.error) << c.title;
    EXPECT_TRUE(p.results.empty()) << c.title;
  }
}

}  // namespace
