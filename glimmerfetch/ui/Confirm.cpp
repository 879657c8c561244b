#include "glimmerfetch/ui/Confirm.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace gf::ui {

TConfirmForm::TConfirmForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ConfirmForm");
  setWindowTitle(tr("Confirm"));

  Text = new QLabel(this);
  Text->setObjectName("Text");
  QFont text_font = font();
  text_font.setFamilies({QStringLiteral("Tahoma"), font().family()});
  text_font.setPixelSize(12);
  Text->setFont(text_font);
  Text->move(25, 24);

  Yes = new QPushButton(tr("Yes"), this);
  Yes->setObjectName("Yes");
  // Designed 75 x 25; a large desktop font gets what its captions need.
  Yes->setGeometry(16, 56, std::max(75, Yes->sizeHint().width()), std::max(25, Yes->sizeHint().height()));
  No = new QPushButton(tr("No"), this);
  No->setObjectName("No");
  No->setGeometry(120, 56, std::max(75, No->sizeHint().width()), std::max(25, No->sizeHint().height()));
  setTabOrder(Yes, No);
  setFixedSize(225, 103);

  connect(Yes, &QPushButton::clicked, this, [this] { YesClick(); });
  connect(No, &QPushButton::clicked, this, [this] { NoClick(); });
}

bool TConfirmForm::ask_confirmation(const QString& question) {
  // Only the Yes button answers Yes; the close box and Escape leave this No.
  confirm_answer_ = answer::No;
  Text->setText(question);
  Text->adjustSize();
  // A screen reader reads the question when the dialog opens.
  setAccessibleDescription(question);
  // A long question widens the dialog rather than being cut off.
  setFixedSize(std::max(225, Text->x() + Text->width() + 25), 103);
  Yes->setFocus();
  exec();
  return confirm_answer_ == answer::Yes;
}

void TConfirmForm::YesClick() {
  confirm_answer_ = answer::Yes;
  accept();
}

void TConfirmForm::NoClick() {
  confirm_answer_ = answer::No;
  reject();
}

}  // namespace gf::ui
