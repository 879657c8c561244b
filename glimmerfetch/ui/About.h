// The about box: the program's banner, what it is and its version.
#pragma once

#include <QDialog>

class QLabel;

namespace gf::ui {

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  void ParamLabel1ParamClick(const QString& target);

  QLabel* Image1 = nullptr;
  QLabel* ParamLabel1 = nullptr;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void apply_text_colours();
};

}  // namespace gf::ui
