// The confirmation dialog: only its Yes button answers Yes, at every showing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "glimmerfetch/ui/Confirm.h"
#include "tests/ui/modal_script.h"

namespace {

using gf::ui::TConfirmForm;

// Drives one dialog through five showings in turn; each Row pairs an action on the shown modal
// with whether ask_confirmation should return true.
TEST(ConfirmForm, OnlyTheYesButtonAnswersYes) {
  TConfirmForm form;
  EXPECT_EQ(form.windowTitle(), "Confirm");
  EXPECT_EQ(form.Yes->text(), "Yes");
  EXPECT_EQ(form.No->text(), "No");

  struct Row {
    const char* name;
    std::function<void(TConfirmForm&)> answer;
    bool yes;
  };
  // In this order on the same dialog: an answer never carries over to the next showing.
  const Row rows[] = {
      {"Yes", [](TConfirmForm& f) { QTest::mouseClick(f.Yes, Qt::LeftButton); }, true},
      {"close box after a Yes", [](TConfirmForm& f) { f.close(); }, false},
      {"No", [](TConfirmForm& f) { QTest::mouseClick(f.No, Qt::LeftButton); }, false},
      {"Enter on Yes, which has the focus", [](TConfirmForm& f) { QTest::keyClick(f.Yes, Qt::Key_Return); }, true},
      {"Escape after a Yes", [](TConfirmForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
  };
  // Each row gets a fresh modal_script with one step, which checks that the modal is this dialog,
  // records the shown question, then answers.
  for (const Row& r : rows) {
    gf::test::modal_script script;
    QString shown;
    script.then([&](QWidget* modal) {
      ASSERT_EQ(modal, &form) << r.name;
      shown = form.Text->text();
      r.answer(form);
    });
    // The return value and confirm_answer() are both checked, so a Yes left over from the row
    // before (Yes, then the close box) would show as a mismatch.
    EXPECT_EQ(form.ask_confirmation("Do you wish to continue ?"), r.yes) << r.name;
    EXPECT_EQ(form.confirm_answer() == TConfirmForm::answer::Yes, r.yes) << r.name;
    EXPECT_EQ(shown, "Do you wish to continue ?") << r.name;
    // Every answer, including the close box and Escape, must leave the dialog hidden.
    EXPECT_FALSE(form.isVisible()) << r.name;
  }
}

TEST(ConfirmForm, TheQuestionIsNeverCutOff) {
  TConfirmForm form;
  // The longer question checks that the label widens with its text instead of cutting it off.
  for (const QString& question : {QString("Do you wish to continue ?"),
                                  QString("Do you wish to delete every finished download from the list ?")}) {
    gf::test::modal_script script;
    script.then([&](QWidget*) {
      EXPECT_GE(form.Text->width(), form.Text->sizeHint().width());
      EXPECT_TRUE(form.rect().contains(form.Text->geometry())) << question.toStdString();
      EXPECT_GE(form.width(), 225);
      // Answering No lets ask_confirmation return so the next question can be shown.
      form.No->click();
    });
    form.ask_confirmation(question);
  }
}

}  // namespace
