// The Add-URL dialog through its real widgets: the refusal of an empty box, the text handed back byte for
// byte, Enter and Shift+Enter, the text kept between showings, and the close box as a cancel.
#include "glimmerfetch/ui/Down_form.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/modal_script.h"

namespace gf::ui {
namespace {

using test::modal_script;

class DownFormTest : public ::testing::Test {
 protected:
  // Shows the dialog modally while `script` answers; true when it was accepted.
  bool show_with(modal_script& script) {
    const int result = form_.exec();
    EXPECT_TRUE(script.done());
    return result == QDialog::Accepted;
  }
  // A step that presses OK with the pointer. Queued, so that a message box it opens runs its own loop
  // outside the script's step.
  static modal_script::step press_ok(TDownForm& form) {
    return [&form](QWidget*) {
      QTimer::singleShot(0, form.OK, [&form] { QTest::mouseClick(form.OK, Qt::LeftButton); });
    };
  }

  TDownForm form_;
};

TEST_F(DownFormTest, NamesTitleAndKeyboardOrderAreThoseOfTheDesign) {
  EXPECT_EQ(form_.objectName(), "DownForm");
  EXPECT_EQ(form_.windowTitle(), "Youtube URL");
  EXPECT_EQ(form_.YoutubeURL->objectName(), "YoutubeURL");
  EXPECT_EQ(form_.YoutubeURL->accessibleName(), "YoutubeURL");
  EXPECT_EQ(form_.OK->objectName(), "OK");
  EXPECT_EQ(form_.OK->text(), "OK");
  EXPECT_TRUE(form_.OK->isDefault());
  form_.show();
  form_.OK->setFocus();
  QTest::keyClick(form_.OK, Qt::Key_Tab);
  EXPECT_EQ(form_.focusWidget(), form_.YoutubeURL);
  form_.hide();
  EXPECT_EQ(form_.YoutubeURL->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(form_.YoutubeURL->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_GE(form_.width(), 393);
  EXPECT_GE(form_.height(), 116);
  EXPECT_EQ(form_.YoutubeURL->geometry().topLeft(), QPoint(24, 16));
  EXPECT_GT(form_.OK->width(), form_.OK->fontMetrics().horizontalAdvance("OK") + 16);
  EXPECT_TRUE(form_.rect().contains(form_.OK->geometry()));
}

TEST_F(DownFormTest, AnEmptyBoxIsRefusedWithAPlacedMessageAndTheDialogStaysOpen) {
  form_.set_address("");
  form_.move(200, 150);
  QString text, caption;
  QPoint box_at, form_at;
  bool open_after = false;
  modal_script script;
  script.then(press_ok(form_))
      .then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        box_at = box->frameGeometry().topLeft();
        form_at = form_.frameGeometry().topLeft();
        box->accept();
      })
      .then([&](QWidget* w) {
        open_after = w == &form_ && form_.isVisible();
        w->close();
      });

  EXPECT_FALSE(show_with(script));

  EXPECT_EQ(text, "Please input URL or ID");
  EXPECT_EQ(caption, "GlimmerFetch");
  EXPECT_EQ(box_at, form_at + QPoint(100, 50));
  EXPECT_TRUE(open_after);
  EXPECT_EQ(form_.entered_address(), "");
}

TEST_F(DownFormTest, OkHandsBackTheWholeTextUnchanged) {
  const struct {
    const char* name;
    QString text;
    std::string handed_back;
  } cases[] = {
      {"address", "http://www.youtube.com/watch?v=sz000102400&feature=related",
       "http://www.youtube.com/watch?v=sz000102400&feature=related"},
      {"spaces only", "   ", "   "},
      {"untrimmed", "  abcdefghijk \n", "  abcdefghijk \n"},
      {"two lines", "first line\nsecond line", "first line\nsecond line"},
      {"no-break space and accents", QString::fromUtf8("caf\xc3\xa9\xc2\xa0x"), "caf\xc3\xa9\xc2\xa0x"},
      {"empty lines", "\n\n", "\n\n"},
  };
  for (const auto& c : cases) {
    form_.set_address(c.text);
    modal_script script;
    script.then(press_ok(form_));
    EXPECT_TRUE(show_with(script)) << c.name;
    EXPECT_EQ(form_.entered_address(), c.handed_back) << c.name;
  }
}

// Typed from the keyboard into the box, which has the focus when the dialog opens: Enter presses OK,
// Shift+Enter breaks the line.
TEST_F(DownFormTest, EnterPressesOkAndShiftEnterBreaksTheLine) {
  const struct {
    const char* name;
    Qt::Key confirm;
    Qt::KeyboardModifiers modifiers;
    std::string handed_back;
  } cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, "first\nsecond"},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "first\nsecond"},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "first\nsecond"},
  };
  for (const auto& c : cases) {
    form_.set_address("");
    bool box_had_focus = false;
    modal_script script;
    script.then([&](QWidget*) {
      box_had_focus = form_.focusWidget() == form_.YoutubeURL;
      // Each key goes where the focus is, as a person's would.
      QTest::keyClicks(form_.focusWidget(), "first");
      QTest::keyClick(form_.focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(form_.focusWidget(), "second");
      QTest::keyClick(form_.focusWidget(), c.confirm, c.modifiers);
    });
    EXPECT_TRUE(show_with(script)) << c.name;
    EXPECT_TRUE(box_had_focus) << c.name;
    EXPECT_EQ(form_.entered_address(), c.handed_back) << c.name;
  }
}

TEST_F(DownFormTest, TheBoxKeepsItsTextAndTheCloseBoxHandsNothingBack) {
  form_.set_address("");
  modal_script first;
  first.then([&](QWidget*) {
    QTest::keyClicks(form_.YoutubeURL, "abcdefghijk");
    QTest::mouseClick(form_.OK, Qt::LeftButton);
  });
  ASSERT_TRUE(show_with(first));
  ASSERT_EQ(form_.entered_address(), "abcdefghijk");

  // Shown again, the box holds the last text, and OK alone hands it back again.
  QString shown;
  modal_script again;
  again.then([&](QWidget*) {
    shown = form_.YoutubeURL->toPlainText();
    EXPECT_EQ(form_.entered_address(), "") << "each showing starts with nothing handed back";
    QTest::mouseClick(form_.OK, Qt::LeftButton);
  });
  ASSERT_TRUE(show_with(again));
  EXPECT_EQ(shown, "abcdefghijk");
  EXPECT_EQ(form_.entered_address(), "abcdefghijk");

  // Typing and then closing the window hands nothing back; the box keeps what was typed.
  modal_script closed;
  closed.then([&](QWidget* w) {
    QTest::keyClicks(form_.YoutubeURL, "-more");
    w->close();
  });
  EXPECT_FALSE(show_with(closed));
  EXPECT_EQ(form_.entered_address(), "");
  EXPECT_EQ(form_.YoutubeURL->toPlainText(), "abcdefghijk-more");
}

}  // namespace
}  // namespace gf::ui
