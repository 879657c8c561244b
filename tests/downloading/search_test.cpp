// The search request: the query's encoding, and what each kind of answer leaves in the results and on
// the desktop, through servers on 127.0.0.1 used as the proxy.
#include "glimmerfetch/downloading/search.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/downloading/scripted_desktop.h"
#include "tools/loopback/answers.h"
#include "tools/standin/service.h"

namespace gf {
namespace {

using results_list = std::vector<std::pair<std::string, std::string>>;
using test::scripted_desktop;

// The cases pin the encoding: ASCII letters, digits and the marks @!$'()*-._ pass through, and a
// space becomes '+'. Every other byte, '+' and '~' included, becomes '%' and two lowercase hex
// digits, so the bytes 0xC3 0xA9 give "%c3%a9". An empty query stays empty.
TEST(EncodeQuery, LettersDigitsAndAFewMarksStaySpacesBecomePlusTheRestHex) {
  const struct {
    const char* keywords;
    const char* query;
  } cases[] = {
      {"cats and dogs", "cats+and+dogs"},
      {"a&b", "a%26b"},
      {"50%", "50%25"},
      {"caf\xc3\xa9", "caf%c3%a9"},  // bytes above 127, lowercase hexadecimal
      {"\xff", "%ff"},
      {"@!$'()*-._", "@!$'()*-._"},
      {"AZaz09", "AZaz09"},
      {"a+b=c/d?e#f~g", "a%2bb%3dc%2fd%3fe%23f%7eg"},
      {"tab\there", "tab%09here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_query(c.keywords), c.query) << c.keywords;
  // The explicit length of 3 keeps the embedded NUL inside the view, so this checks that byte 0 is
  // encoded as "%00" and does not end the input.
  EXPECT_EQ(encode_query(std::string_view("a\0b", 3)), "a%00b");
}

TEST(WatchPageAddress, TheServiceHostWithTheIdentifier) {
  EXPECT_EQ(watch_page_address("sz000102400"), "http://www.youtube.com/watch?v=sz000102400");
}

class SearchTest : public ::testing::Test {
 protected:
  // A server on 127.0.0.1 that answers every request with `body`, set as the proxy.
  void answer_with(std::string body) {
    // The old server is destroyed before body_ is replaced, because its handler reads body_
    // through this; after the call only the new server is set up.
    server_.reset();
    body_ = std::move(body);
    // The handler reads body_ at each request and does not keep a copy of it, which is why the
    // order above matters.
    server_.emplace([this](const loopback::request&, loopback::connection& conn) {
      loopback::send_body(conn, 200, body_);
    });
    ASSERT_TRUE(server_->listening());
    // Every request of the search then goes to this server as its proxy, whatever host the
    // request's target names.
    settings_.set_runtime_proxy(server_->origin());
  }

  runtime_settings settings_;
  scripted_desktop shell_;
  results_list results_;
  std::string body_;
  std::optional<loopback::server> server_;
};

TEST_F(SearchTest, TheStandInListsItsVideosInPageOrder) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  settings_.set_runtime_proxy(service.origin());

  EXPECT_EQ(search_service("cats and dogs", settings_, shell_, results_), search_end::done);

  const results_list expected = {{"sz000102400", "Generated clip of 102400 bytes"},
                                 {"sz001048576", "Generated clip of 1048576 bytes"},
                                 {"sz003000000", "Generated clip of 3000000 bytes"}};
  EXPECT_EQ(results_, expected);
  EXPECT_TRUE(shell_.messages().empty());
  const auto requests = service.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(standin::query_value(requests[0].target, "search_query"), "cats+and+dogs");
  // Because the request goes through a proxy, its target is the absolute address of the results
  // page.
  EXPECT_TRUE(requests[0].target.starts_with("http://www.youtube.com/results?")) << requests[0].target;
}

TEST_F(SearchTest, AnUnreachableServiceShowsTheErrorAndAddsNothing) {
  std::string closed;
  {
    // The server lives only inside this block, so the origin it leaves behind names a port with
    // nothing listening.
    loopback::server gone([](const loopback::request&, loopback::connection&) {});
    ASSERT_TRUE(gone.listening());
    closed = gone.origin();
  }
  settings_.set_runtime_proxy(closed);
  // This entry is set in advance to show that a failed search leaves earlier results as they were.
  results_ = {{"older000001", "kept"}};

  EXPECT_EQ(search_service("cats", settings_, shell_, results_), search_end::failed);

  EXPECT_EQ(results_, (results_list{{"older000001", "kept"}}));
  const auto shown = shell_.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "an error occured");
  EXPECT_EQ(shown[0].caption, "GlimmerFetch");
}

TEST_F(SearchTest, PagesWithoutResultsEndQuietly) {
  const struct {
    const char* name;
    const char* page;
  } cases[] = {
      {"empty page", ""},
      {"no result marker", "<html><body><p>No results for cats</p></body></html>"},
      {"marker without a title", "<h3><a href=\"/watch?v=abcdefghijk\">cats</a></h3>"},
  };
  for (const auto& c : cases) {
    // shell_ is shared by every case, so the empty-messages check also proves that no earlier case
    // showed anything.
    answer_with(c.page);
    results_.clear();
    EXPECT_EQ(search_service("cats", settings_, shell_, results_), search_end::done) << c.name;
    EXPECT_TRUE(results_.empty()) << c.name;
    EXPECT_TRUE(shell_.messages().empty()) << c.name;
  }
}

TEST_F(SearchTest, AnUndecodableTitleShowsItsMessageAndKeepsTheDialogOpen) {
  answer_with(
      "<h3><a href=\"/watch?v=abcdefghijk\" title=\"good+one\">x</a></h3>"
      "<h3><a href=\"/watch?v=bcdefghijkl\" title=\"bad%zzone\">y</a></h3>");

  // The first title decodes and the second does not, yet results_ stays empty, so a bad title adds
  // no entry at all. The '%' is the fourth character of "bad%zzone", which means the position in
  // the message counts from 1.
  EXPECT_EQ(search_service("cats", settings_, shell_, results_), search_end::bad_title);

  EXPECT_TRUE(results_.empty());
  const auto shown = shell_.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Invalid URL encoded character (%zz) at position 4");
  EXPECT_EQ(shown[0].caption, "GlimmerFetch");
}

// A desktop whose user gives up waiting at once.
class impatient_desktop : public scripted_desktop {
 public:
  // cancel runs before work, and false reports the wait as given up. The search must then end as
  // cancelled with nothing shown, even though work still ran against the live service.
  bool wait_for(const std::string&, const std::function<void()>& work,
                const std::function<void()>& cancel) override {
    cancel();
    work();
    return false;
  }
};

TEST_F(SearchTest, AGiveUpWhileWaitingEndsSilently) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  settings_.set_runtime_proxy(service.origin());
  impatient_desktop shell;

  EXPECT_EQ(search_service("cats", settings_, shell, results_), search_end::cancelled);

  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(shell.messages().empty());
}

}  // namespace
}  // namespace gf
