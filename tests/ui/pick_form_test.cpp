// The result picker through its real widgets: the numbered lines with their cut captions and whole
// hints, picking by pointer and keyboard, the hot line, and a picker that only grows.
#include "glimmerfetch/ui/Pick_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "tests/ui/modal_script.h"

namespace gf::ui {
namespace {

using results_list = std::vector<std::pair<std::string, std::string>>;
using test::modal_script;

// Builds `count` results numbered from 1, each with an id of "video" plus 100000 + i and the title
// "Clip i"; numbered(3) gives video100001 to video100003 with "Clip 1" to "Clip 3", so line n
// reads "n: Clip n". A count of zero or less gives an empty list.
results_list numbered(int count) {
  results_list results;
  for (int i = 1; i <= count; ++i)
    results.push_back({"video" + std::to_string(100000 + i), "Clip " + std::to_string(i)});
  return results;
}

class PickFormTest : public ::testing::Test {
 protected:
  // Shows the picker modally with `step` acting on it; the picked number.
  int pick_with(modal_script::step step) {
    modal_script script;
    script.then(std::move(step));
    // Resetting before each showing keeps an earlier pick from being returned: the
    // close-without-a-click case expects -1 right after a showing that picked 2.
    form_.reset_pick();
    // The script is armed before exec so its step runs inside the modal loop, once the picker is
    // up.
    form_.exec();
    EXPECT_TRUE(script.done());
    return form_.picked_result();
  }
  // A lit line must pass all four checks: underlined, with a cursor of its own set to the pointing
  // hand, and its text in the form's link colour.
  bool is_hot(const QLabel* label) const {
    return label->font().underline() && label->testAttribute(Qt::WA_SetCursor) &&
           label->cursor().shape() == Qt::PointingHandCursor &&
           label->palette().color(QPalette::WindowText) == form_.palette().color(QPalette::Link);
  }
  bool is_plain(const QLabel* label) const {
    // A plain line has no cursor attribute set, so it inherits the form's cursor; its shape is
    // therefore not checked.
    return !label->font().underline() && !label->testAttribute(Qt::WA_SetCursor) &&
           label->palette().color(QPalette::WindowText) == form_.palette().color(QPalette::WindowText);
  }

  TPickDownloadForm form_;
};

TEST_F(PickFormTest, NumberedLinesTwentyPixelsApartWithTheirHints) {
  EXPECT_EQ(form_.objectName(), "PickDownloadForm");
  EXPECT_EQ(form_.windowTitle(), "Search result");
  // The designed size before any results are set; the last check in this test shows three lines
  // leave it unchanged.
  EXPECT_EQ(form_.size(), QSize(342, 86));

  form_.set_results(
      {{"abcdefghij1", "Cats"}, {"abcdefghij2", "Dogs"}, {"abcdefghij3", "Caf\xc3\xa9 \xe2\x80\x94 live"}});

  const struct {
    const char* caption;
    int top;
  } lines[] = {{"1: Cats", 0}, {"2: Dogs", 20}, {"3: Caf\xc3\xa9 \xe2\x80\x94 live", 40}};
  ASSERT_EQ(form_.lines().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const QLabel* label = form_.lines()[i];
    const QString caption = QString::fromUtf8(lines[i].caption);
    EXPECT_EQ(label->text(), caption);
    EXPECT_EQ(label->pos(), QPoint(30, lines[i].top));
    EXPECT_EQ(label->toolTip(), "Download " + caption);
    EXPECT_EQ(label->accessibleName(), caption);
    EXPECT_EQ(label->accessibleDescription(), "Download " + caption);
    EXPECT_EQ(label->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(form_.rect().contains(label->geometry())) << "not clipped";
  }
  EXPECT_EQ(form_.size(), QSize(342, 86)) << "three lines fit the designed picker";
}

TEST_F(PickFormTest, CaptionsOverFortyCharactersAreCutTheHintKeepsThemWhole) {
  const std::string accents =
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // 10 x é
  const std::string faces =
      "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80";  // 5 outside the
                                                                                           // BMP
  const struct {
    std::string title;
    // The limit counts the "1: " prefix, so 37 title characters make exactly 40. Longer captions
    // keep their first 40 characters and gain "...". Accents and characters outside the BMP each
    // count as one, so the five faces after 32 'c's fill the 40 and only the trailing "z" is cut.
    QString shown;  // the caption "1: " + title as shown
  } cases[] = {
      {std::string(37, 'a'), "1: " + QString(37, 'a')},  // exactly 40 characters: whole
      {std::string(38, 'a'), "1: " + QString(37, 'a') + "..."},
      {std::string(45, 'W'), "1: " + QString(37, 'W') + "..."},  // wider than the designed picker  // 41: cut
      {std::string(27, 'b') + accents + "xyz", "1: " + QString(27, 'b') + QString::fromUtf8(accents) + "..."},
      {std::string(32, 'c') + faces + "z", "1: " + QString(32, 'c') + QString::fromUtf8(faces) + "..."},
  };
  for (const auto& c : cases) {
    // Each call replaces the single line, so index 0 is always this case's line.
    form_.set_results({{"abcdefghijk", c.title}});
    const QLabel* label = form_.lines().at(0);
    EXPECT_EQ(label->text(), c.shown) << c.title;
    // The hint always carries the whole title, however much the caption was cut.
    EXPECT_EQ(label->toolTip(), "Download 1: " + QString::fromStdString(c.title));
    EXPECT_TRUE(form_.rect().contains(label->geometry())) << "not clipped: " << c.title;
  }
}

TEST_F(PickFormTest, ClickingALinePicksItsNumberAndClosesThePicker) {
  form_.set_results(numbered(3));
  // Picks are numbered from 1: clicking the line at index 1 picks 2, and the picker hides itself.
  EXPECT_EQ(pick_with([this](QWidget*) { QTest::mouseClick(form_.lines()[1], Qt::LeftButton); }), 2);
  EXPECT_FALSE(form_.isVisible());

  // Closing without a click picks nothing.
  EXPECT_EQ(pick_with([](QWidget* w) { w->close(); }), -1);
}

TEST_F(PickFormTest, TheKeyboardPicksTheFocusedLine) {
  form_.set_results(numbered(12));
  const struct {
    std::vector<int> keys;
    int picked;
  } cases[] = {
      {{Qt::Key_Return}, 1},
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, 3},
      {{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up, Qt::Key_Enter}, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pick_with([this, &c](QWidget*) {
                form_.lines()[0]->setFocus();
                // Each key goes to whatever widget holds focus at that moment, so the keys follow
                // the focus as it moves.
                for (const int key : c.keys) QTest::keyClick(form_.focusWidget(), static_cast<Qt::Key>(key));
              }),
              c.picked);
  }
}

TEST_F(PickFormTest, ThePointerLightsOneLineUntilItMovesOntoAnother) {
  form_.set_results(numbered(3));
  form_.show();
  // The form must be shown and exposed for pointer moves to reach its lines.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  QLabel* first = form_.lines()[0];
  QLabel* second = form_.lines()[1];

  QTest::mouseMove(first, first->rect().center());
  EXPECT_EQ(form_.hot_label(), first);
  EXPECT_TRUE(is_hot(first));

  QTest::mouseMove(second, second->rect().center());
  EXPECT_EQ(form_.hot_label(), second);
  EXPECT_TRUE(is_hot(second));
  EXPECT_TRUE(is_plain(first));

  // The empty area of the picker leaves the last line lit.
  QTest::mouseMove(&form_, QPoint(form_.width() - 5, form_.height() - 5));
  EXPECT_EQ(form_.hot_label(), second);
  EXPECT_TRUE(is_hot(second));
  form_.hide();
}

TEST_F(PickFormTest, EachSearchReplacesTheLinesAndThePickerOnlyGrows) {
  const struct {
    int results;
    int height;
  } searches[] = {{3, 86}, {4, 126}, {2, 126}, {8, 206}, {1, 206}};
  for (const auto& s : searches) {
    form_.set_results(numbered(s.results));
    EXPECT_EQ(form_.lines().size(), static_cast<std::size_t>(s.results));
    // Hidden widgets are found too, so only an equal count shows the earlier lines are no longer
    // children of the form.
    EXPECT_EQ(form_.findChildren<QLabel*>().size(), s.results) << "the previous lines are gone";
    EXPECT_EQ(form_.lines().back()->text(), QString("%1: Clip %1").arg(s.results));
    EXPECT_EQ(form_.height(), s.height) << s.results << " results";
    // A new set of results leaves no line lit.
    EXPECT_EQ(form_.hot_label(), nullptr);
    for (const QLabel* label : form_.lines())
      EXPECT_TRUE(form_.rect().contains(label->geometry())) << s.results;
  }
}

}  // namespace
}  // namespace gf::ui
