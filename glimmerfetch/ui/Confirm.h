// The yes/no question asked before a task is deleted from the list.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace gf::ui {

class TConfirmForm : public QDialog {
  Q_OBJECT
 public:
  enum class answer { No, Yes };

  explicit TConfirmForm(QWidget* parent = nullptr);

  // Shows `question` modally (the caller places the dialog first); true when the answer was Yes.
  bool ask_confirmation(const QString& question);
  answer confirm_answer() const { return confirm_answer_; }

  void YesClick();
  void NoClick();

  QLabel* Text = nullptr;
  QPushButton* Yes = nullptr;
  QPushButton* No = nullptr;

 private:
  answer confirm_answer_ = answer::No;
};

}  // namespace gf::ui
