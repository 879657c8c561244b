#include "glimmerfetch/ui/Down_form.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {
namespace {

constexpr int client_width = 393;
constexpr int client_height = 116;

}  // namespace

TDownForm::TDownForm(QWidget* parent) : QDialog(parent) {
  setObjectName("DownForm");
  setWindowTitle(tr("Youtube URL"));
  // A dialog border with the close box only: the close box is the way to cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  YoutubeURL = new QPlainTextEdit(this);
  YoutubeURL->setObjectName("YoutubeURL");
  YoutubeURL->setAccessibleName("YoutubeURL");
  YoutubeURL->setLineWrapMode(QPlainTextEdit::NoWrap);
  YoutubeURL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the box, so keyboard users can reach OK; a pasted address never holds a tab.
  YoutubeURL->setTabChangesFocus(true);

  OK = new QPushButton(tr("OK"), this);
  OK->setObjectName("OK");
  OK->setDefault(true);
  connect(OK, &QPushButton::clicked, this, &TDownForm::OKClick);

  // Enter in the box presses OK, as in any one-line field; Shift+Enter still breaks the line.
  YoutubeURL->installEventFilter(this);

  // The box's height holds one line beside its scroll bar; the fonts here may need more than designed.
  const int box_height = std::max(48, YoutubeURL->fontMetrics().lineSpacing() +
                                          YoutubeURL->horizontalScrollBar()->sizeHint().height() + 14);
  const int button_height = std::max(25, OK->sizeHint().height());
  const int grow = box_height - 48;
  YoutubeURL->setGeometry(24, 16, 345, box_height);
  const int button_width = std::max(75, OK->sizeHint().width());
  OK->setGeometry(370 - button_width, 80 + grow, button_width, button_height);
  setFixedSize(client_width, std::max(client_height, 80 + grow + button_height + 11));

  // The designed tab order: OK first, then the box.
  setTabOrder(OK, YoutubeURL);
}

void TDownForm::set_address(const QString& address) {
  YoutubeURL->setPlainText(address);
}

void TDownForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  // The box has the focus, so that a paste lands in it at once.
  YoutubeURL->setFocus(Qt::ActiveWindowFocusReason);
  YoutubeURL->moveCursor(QTextCursor::End);
}

bool TDownForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == YoutubeURL && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      OKClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TDownForm::FormShow() {
  entered_address_.clear();
}

void TDownForm::OKClick() {
  // The raw text keeps every character as typed (no-break spaces too); only the document's own line
  // separators are turned back into line breaks.
  QString text = YoutubeURL->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  text.replace(QChar::LineSeparator, QChar('\n'));
  if (text.isEmpty()) {
    show_message_box(this, tr("Please input URL or ID"), frameGeometry().topLeft() + QPoint(100, 50));
    return;
  }
  entered_address_ = local_text(text);
  accept();
}

}  // namespace gf::ui
