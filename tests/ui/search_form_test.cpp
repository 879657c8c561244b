// The search dialog through its real widgets against the stand-in service on 127.0.0.1, and the road
// from its results through the picker to the Add-URL dialog's box.
#include "glimmerfetch/ui/Search_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "glimmerfetch/downloading/search.h"
#include "glimmerfetch/parsing/Parser.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Pick_form.h"
#include "glimmerfetch/ui/dialog_support.h"
#include "tests/downloading/scripted_desktop.h"
#include "tests/ui/modal_script.h"
#include "tools/loopback/answers.h"
#include "tools/standin/service.h"

namespace gf::ui {
namespace {

using results_list = std::vector<std::pair<std::string, std::string>>;
using test::modal_script;

// Each test gets a running local service, settings whose proxy points at it, and a scripted
// desktop that records message boxes instead of showing them.
class SearchFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.listening());
    // With the proxy set to the service's origin, every search request the dialog sends reaches
    // this server.
    settings_.set_runtime_proxy(service_.origin());
  }

  // Shows the dialog modally with `step` acting on it; the dialog's result.
  int search_with(modal_script::step step) {
    modal_script script;
    script.then(std::move(step));
    const int result = form_.exec();
    EXPECT_TRUE(script.done());
    return result;
  }
  // Types `keywords` over the box's text and presses Enter there.
  void type_and_enter(const QString& keywords) {
    // Selecting all first makes the keywords replace any text kept from an earlier showing.
    form_.SearchText->selectAll();
    QTest::keyClicks(form_.SearchText, keywords);
    QTest::keyClick(form_.SearchText, Qt::Key_Return);
  }

  standin::running_service service_;
  runtime_settings settings_;
  test::scripted_desktop shell_;
  // Members are built in declaration order, so settings_ and shell_ already exist when form_ takes
  // them.
  TSearchForm form_{settings_, shell_};
};

const results_list standin_results = {{"sz000102400", "Generated clip of 102400 bytes"},
                                      {"sz001048576", "Generated clip of 1048576 bytes"},
                                      {"sz003000000", "Generated clip of 3000000 bytes"}};

TEST_F(SearchFormTest, NamesTitleAndDesignedPlaces) {
  EXPECT_EQ(form_.objectName(), "SearchForm");
  EXPECT_EQ(form_.windowTitle(), "Search");
  EXPECT_EQ(form_.SearchText->objectName(), "SearchText");
  EXPECT_EQ(form_.SearchText->accessibleName(), "SearchText");
  EXPECT_EQ(form_.SearchText->geometry().topLeft(), QPoint(16, 24));
  EXPECT_EQ(form_.Go->objectName(), "Go");
  EXPECT_EQ(form_.Go->text(), "Go Search");
  EXPECT_TRUE(form_.Go->isDefault());
  EXPECT_GE(form_.Go->width(), form_.Go->sizeHint().width()) << "the caption is not clipped";
  EXPECT_TRUE(form_.rect().contains(form_.Go->geometry()));
  // These are lower bounds, so larger fonts may widen or heighten the dialog.
  EXPECT_GE(form_.width(), 334);
  EXPECT_GE(form_.height(), 107);
}

TEST_F(SearchFormTest, KeywordsAreSearchedEncodedAndTheDialogKeepsThem) {
  EXPECT_EQ(search_with([this](QWidget*) { type_and_enter("cats and dogs"); }), QDialog::Accepted);

  EXPECT_EQ(form_.search_results, standin_results);
  EXPECT_TRUE(shell_.messages().empty());
  const auto requests = service_.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only one request reaches the service, with its spaces encoded as "+".
  EXPECT_EQ(standin::query_value(requests[0].target, "search_query"), "cats+and+dogs");

  // The next showing still holds the keywords; Go alone searches them again.
  form_.search_results.clear();
  QString shown;
  search_with([&](QWidget*) {
    shown = form_.SearchText->text();
    QTest::mouseClick(form_.Go, Qt::LeftButton);
  });
  EXPECT_EQ(shown, "cats and dogs");
  EXPECT_EQ(form_.search_results, standin_results);
}

TEST_F(SearchFormTest, EmptyKeywordsOrTheCloseBoxEndWithoutASearch) {
  const struct {
    const char* name;
    modal_script::step step;
  } cases[] = {
      {"empty keywords", [this](QWidget*) { QTest::mouseClick(form_.Go, Qt::LeftButton); }},
      {"close box",
       [this](QWidget* w) {
         QTest::keyClicks(form_.SearchText, "cats");
         w->close();
       }},
  };
  for (const auto& c : cases) {
    // The box is cleared before each case. This makes the first case truly empty, and in the
    // second case only "cats" is typed and never entered.
    form_.SearchText->clear();
    EXPECT_EQ(search_with(c.step), QDialog::Rejected) << c.name;
    EXPECT_TRUE(form_.search_results.empty()) << c.name;
    // Neither case sends anything to the service.
    EXPECT_EQ(service_.server().request_count(), 0u) << c.name;
    EXPECT_TRUE(shell_.messages().empty()) << c.name;
  }
}

TEST_F(SearchFormTest, AFailedRequestShowsTheErrorAndCloses) {
  {
    // This server lives only inside the braces, so once they end, its origin names a port nobody
    // listens on and the request fails.
    loopback::server gone([](const loopback::request&, loopback::connection&) {});
    ASSERT_TRUE(gone.listening());
    settings_.set_runtime_proxy(gone.origin());
  }  // nobody listens there any more
  // A failed request rejects the dialog after showing one message.
  EXPECT_EQ(search_with([this](QWidget*) { type_and_enter("cats"); }), QDialog::Rejected);

  EXPECT_TRUE(form_.search_results.empty());
  const auto shown = shell_.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "an error occured");
  EXPECT_EQ(shown[0].caption, "GlimmerFetch");
}

TEST_F(SearchFormTest, AnUndecodableTitleKeepsTheDialogOpenForAnotherTry) {
  loopback::server odd([](const loopback::request&, loopback::connection& conn) {
    // The only result's title "100%" holds a percent sign with no two hex digits after it, so
    // decoding it fails.
    loopback::send_body(conn, 200, "<h3><a href=\"/watch?v=abcdefghijk\" title=\"100%\">x</a></h3>");
  });
  ASSERT_TRUE(odd.listening());
  settings_.set_runtime_proxy(odd.origin());

  bool open_after = false;
  search_with([&](QWidget* w) {
    type_and_enter("cats");
    // Visibility is read right after Enter, while the step still runs, to show the error left the
    // dialog open; the step then closes it itself.
    open_after = form_.isVisible();
    w->close();
  });

  EXPECT_TRUE(open_after);
  EXPECT_TRUE(form_.search_results.empty());
  const auto shown = shell_.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error decoding URL style (%XX) encoded string at position 4");
}

// What the main window's search command does with the three dialogs: results into the picker, the
// picked line's watch page into the Add-URL box.
TEST_F(SearchFormTest, APickedResultBecomesTheAddressInTheAddUrlBox) {
  search_with([this](QWidget*) { type_and_enter("clips"); });
  ASSERT_EQ(form_.search_results, standin_results);

  TPickDownloadForm picker;
  // The picker is filled from the dialog's results, as the main window's search command does.
  picker.set_results(form_.search_results);
  ASSERT_EQ(picker.lines().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const QString caption = QString("%1: %2").arg(i + 1).arg(qtext(standin_results[i].second));
    EXPECT_EQ(picker.lines()[i]->text(), caption);
    EXPECT_EQ(picker.lines()[i]->toolTip(), "Download " + caption);
  }
  {
    modal_script script;
    script.then([&](QWidget*) { QTest::mouseClick(picker.lines()[1], Qt::LeftButton); });
    // Cleared before exec, as in the picker's own tests, so only this click decides the pick.
    picker.reset_pick();
    picker.exec();
  }
  ASSERT_EQ(picker.picked_result(), 2);

  // Picks count from 1, so pick 2 maps to index 1, the id "sz001048576".
  const std::string& id = form_.search_results.at(static_cast<std::size_t>(picker.picked_result() - 1)).first;
  TDownForm down;
  // The box gets the watch page address built from the id; pressing OK accepts it as entered.
  down.set_address(qtext(watch_page_address(id)));
  {
    modal_script script;
    script.then([&](QWidget*) { QTest::mouseClick(down.OK, Qt::LeftButton); });
    down.exec();
  }
  EXPECT_EQ(down.entered_address(), "http://www.youtube.com/watch?v=sz001048576");
  // The parser recovers the same id from the entered address, closing the round trip from result
  // to download address.
  EXPECT_EQ(Parser().extract_video_id(down.entered_address()), "sz001048576");
}

}  // namespace
}  // namespace gf::ui
