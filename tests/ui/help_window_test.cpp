// The help window on the real help file: the contents from its contents page, the caption from its
// title, pages reached from the contents and by links, and pictures read from inside the file.
#include "glimmerfetch/ui/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

namespace gf::ui {
namespace {

// Each test gets a fresh fixture. SetUp opens the built help file into file_, and the tests hand
// it to a window through show_file, which takes it by std::move.
class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef GF_HELP_FILE
    // Without the GF_HELP_FILE macro, every test of this fixture is skipped rather than failed.
    GTEST_SKIP() << "the help file is not built here (no chmcmd)";
#else
    file_ = help_file::open(GF_HELP_FILE);
    // Asserting here ends the test when open returns null, so the tests below can move file_
    // without checking it.
    ASSERT_NE(file_, nullptr);
#endif
  }

  // Clicks the text `words` on the shown page, as a person follows a link.
  void click_text(const QString& words) {
    const QTextCursor found = window_.Page->document()->find(words, 0, QTextDocument::FindCaseSensitively);
    ASSERT_FALSE(found.isNull()) << words.toStdString();
    QTextCursor inside(window_.Page->document());
    // Moving two characters into the match puts the cursor inside the words rather than on their
    // first edge, so the point found from its rectangle lies within the link text.
    inside.setPosition(found.selectionStart() + 2);
    window_.Page->setTextCursor(inside);
    // Scrolling the cursor into view, then processing events, lets layout and scrolling settle
    // before viewport coordinates are taken from cursorRect.
    window_.Page->ensureCursorVisible();
    QApplication::processEvents();
    const QPoint at = window_.Page->cursorRect(inside).center();
    // Checks for an anchor under the point before clicking, so a miss fails here with the words
    // named instead of later with a wrong page.
    ASSERT_FALSE(window_.Page->anchorAt(at).isEmpty()) << "no link under " << words.toStdString();
    QTest::mouseMove(window_.Page->viewport(), at);
    QTest::mouseClick(window_.Page->viewport(), Qt::LeftButton, {}, at);
  }

  std::unique_ptr<help_file> file_;
  help_window window_;
};

TEST_F(HelpWindowTest, ShowsTheContentsTheTitleAndTheFirstPage) {
  window_.show_file(std::move(file_));
  window_.show();
  EXPECT_EQ(window_.windowTitle(), "GlimmerFetch Help");
  QStringList entries;
  for (int i = 0; i < window_.Contents->topLevelItemCount(); ++i)
    entries << window_.Contents->topLevelItem(i)->text(0);
  EXPECT_EQ(entries, (QStringList{"Getting started", "Adding a video", "The task list", "Options",
                                  "The list file and the log page", "Troubleshooting"}));
  EXPECT_EQ(window_.Page->documentTitle(), "Getting started");
  EXPECT_TRUE(window_.Page->toPlainText().contains("Your first download"));
  // The first contents entry is current because the first page is the one shown.
  EXPECT_EQ(window_.Contents->currentItem(), window_.Contents->topLevelItem(0));

  // The page's picture comes out of the file too.
  (void)window_.grab();
  // Grabbing the window paints it first, so the page has been laid out and its picture asked for
  // before the document's resource is read here.
  const QVariant picture = window_.Page->document()->resource(QTextDocument::ImageResource,
                                                              help_window::page_url("glimmerfetch.svg"));
  ASSERT_TRUE(picture.isValid());
  EXPECT_FALSE(picture.value<QImage>().isNull());
}

// With a large desktop font every contents entry still fits its pane, uncut.
TEST_F(HelpWindowTest, ContentsEntriesFitWithALargeFont) {
  // The large font is set before a local window is built, so that window takes it from the start.
  const QFont saved = QApplication::font();
  QFont large = saved;
  large.setPointSize(14);
  QApplication::setFont(large);
  {
    help_window window;
    window.show_file(std::move(file_));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QFontMetrics metrics(window.Contents->font());
    for (int i = 0; i < window.Contents->topLevelItemCount(); ++i) {
      const QString entry = window.Contents->topLevelItem(i)->text(0);
      // Indentation plus the entry's text width must not exceed the viewport width, which means
      // the text is drawn uncut.
      EXPECT_LE(window.Contents->indentation() + metrics.horizontalAdvance(entry),
                window.Contents->viewport()->width())
          << entry.toStdString();
    }
  }
  // The font is restored after the inner block ends, so the local window is already destroyed.
  QApplication::setFont(saved);
}

TEST_F(HelpWindowTest, AContentsEntryAndALinkOpenTheirPages) {
  window_.show_file(std::move(file_));
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

  // Entry 1 is "Adding a video", by the contents order the first test checks.
  QTreeWidgetItem* adding = window_.Contents->topLevelItem(1);
  QTest::mouseClick(window_.Contents->viewport(), Qt::LeftButton, {},
                    window_.Contents->visualItemRect(adding).center());
  EXPECT_EQ(window_.Page->documentTitle(), "Adding a video");
  EXPECT_TRUE(window_.Page->toPlainText().contains("By address"));

  // These words appear on the "Adding a video" page. Following them must also move the contents
  // selection to entry 2.
  click_text("The task list");
  EXPECT_EQ(window_.Page->documentTitle(), "The task list");
  EXPECT_EQ(window_.Page->source(), help_window::page_url("tasks.htm"));
  EXPECT_EQ(window_.Contents->currentItem(), window_.Contents->topLevelItem(2))
      << "the contents follow the page";
}

TEST(HelpFile, RefusesWhatIsNotAHelpFile) {
  // Nothing is created at this temp path, so open finds no file and returns null.
  const QString missing = QDir::temp().filePath("gf-no-such-help-file.chm");
  EXPECT_EQ(help_file::open(missing), nullptr);
}

}  // namespace
}  // namespace gf::ui
