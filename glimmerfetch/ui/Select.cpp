#include "glimmerfetch/ui/Select.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "glimmerfetch/parsing/Parser.h"
#include "glimmerfetch/ui/core_texts.h"
#include "glimmerfetch/ui/svg_picture.h"

namespace gf::ui {
namespace {

constexpr const char* choice_prompt = QT_TRANSLATE_NOOP("gf::ui::TSelectForm", "pick a format to download");

int height_for(const QWidget* widget, int designed) {
  return std::max(designed, widget->sizeHint().height());
}

// The extension named by a choice line "video:webm , ...": the text between the first ":" and the first
// " ,"; the service's "x-flv" is saved as "flv".
std::string extension_of(const std::string& line) {
  const auto colon = line.find(':');
  const auto comma = line.find(" ,");
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return {};
  std::string extension = line.substr(colon + 1, comma - colon - 1);
  if (extension == "x-flv") extension = "flv";
  return extension;
}

}  // namespace

TSelectForm::TSelectForm(const runtime_settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("SelectForm");
  setWindowTitle(tr("Select"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  static_cast<QFrame*>(Panel1)->setFrameStyle(QFrame::Panel | QFrame::Raised);

  // "Title", "Length" and "SaveTo" are the designer's placeholders, replaced before every showing (fill,
  // FormShow), so no one reads them and they are not translated.
  Title = new QPlainTextEdit("Title", Panel1);
  Title->setObjectName("Title");
  Title->setAccessibleName("Title");
  Title->setReadOnly(true);
  Title->setFrameStyle(QFrame::NoFrame);
  Title->setLineWrapMode(QPlainTextEdit::NoWrap);
  Title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Title->setTabChangesFocus(true);

  Label2 = new QLabel("Length", Panel1);
  Label2->setObjectName("Label2");

  SelectFolder = new QToolButton(Panel1);
  SelectFolder->setObjectName("SelectFolder");
  SelectFolder->setAccessibleName("SelectFolder");
  SelectFolder->setIcon(svg_picture("folder"));
  SelectFolder->setIconSize(QSize(20, 20));
  SelectFolder->setToolTip(shown_select_folder_title());
  SelectFolder->setFocusPolicy(Qt::StrongFocus);
  connect(SelectFolder, &QToolButton::clicked, this, &TSelectForm::SelectFolderClick);

  SaveTo = new QComboBox(Panel1);
  SaveTo->setObjectName("SaveTo");
  SaveTo->setAccessibleDescription("SaveTo");
  SaveTo->setEditable(true);
  // A typed folder is used as it stands; only browsing adds to the list.
  SaveTo->setInsertPolicy(QComboBox::NoInsert);
  SaveTo->setEditText("SaveTo");

  FullName = new QLineEdit(Panel1);
  FullName->setObjectName("FullName");
  FullName->setAccessibleName("FullName");

  // The choice list lies on the form itself, over the panel.
  Choice = new QComboBox(this);
  Choice->setObjectName("Choice");
  Choice->setAccessibleDescription("Choice");
  Choice->setEditable(true);
  Choice->setInsertPolicy(QComboBox::NoInsert);
  Choice->setEditText(tr(choice_prompt));
  connect(Choice, &QComboBox::currentIndexChanged, this, [this](int) { ChoiceChange(); });

  OK = new QPushButton(tr("OK"), this);
  OK->setObjectName("OK");
  style_glass_button(OK, "#00ffff", "#008b8b");  // aqua
  connect(OK, &QPushButton::clicked, this, &TSelectForm::OKClick);

  // Designed geometry; a control whose font needs more height than designed gets it, and what lies below
  // moves down with it.
  const int title_height = std::max(
      41, Title->fontMetrics().lineSpacing() + Title->horizontalScrollBar()->sizeHint().height() + 8);
  const int below_title = title_height - 41;
  Title->setGeometry(32, 16, 297, title_height);
  Label2->move(33, 80 + below_title);
  Label2->adjustSize();
  const int choice_height = height_for(Choice, 24);
  Choice->setGeometry(48, 128 + below_title, 297, choice_height);
  // Choice lies on the form; the panel starts 16 pixels down.
  const int choice_bottom_in_panel = 128 + below_title + choice_height - 16;
  const int folder_top = std::max(150 + below_title, choice_bottom_in_panel + 6);
  const int save_height = height_for(SaveTo, 21);
  SelectFolder->setGeometry(32, folder_top, 37, std::max(29, save_height));
  SaveTo->setGeometry(88, folder_top + 4, 233, save_height);
  const int name_top = std::max(folder_top + 48, folder_top + 4 + save_height + 10);
  const int name_height = height_for(FullName, 21);
  FullName->setGeometry(32, name_top, 295, name_height);
  const int panel_height = std::max(241, name_top + name_height + 22);
  Panel1->setGeometry(16, 16, 361, panel_height);
  const int ok_top = 16 + panel_height + 8;
  const int ok_height = height_for(OK, 32);
  OK->setGeometry(276, ok_top, 100, ok_height);
  setFixedSize(397, std::max(306, ok_top + ok_height + 9));
  Choice->raise();

  // The designed tab order: the choice, the panel's title, folder list, folder button and file name, OK.
  setTabOrder(Choice, Title);
  setTabOrder(Title, SaveTo);
  setTabOrder(SaveTo, SelectFolder);
  setTabOrder(SelectFolder, FullName);
  setTabOrder(FullName, OK);
}

void TSelectForm::fill(const format_offer& offer) {
  // Filling is not a pick: the change handler runs only for the user's choice.
  const QSignalBlocker quiet(Choice);
  Choice->clear();
  for (const std::string& line : offer.lines) Choice->addItem(qtext(line));
  // The open list is as wide as its longest line, so no line is cut in the middle.
  Choice->view()->setMinimumWidth(Choice->view()->sizeHintForColumn(0) + 2 * Choice->view()->frameWidth());
  Choice->setCurrentIndex(-1);
  Choice->setEditText(tr(choice_prompt));
  Title->setPlainText(qtext(offer.title));
  length_line_ = offer.length_line;
  Label2->setText(shown_text(offer.length_line));
  Label2->adjustSize();
  FullName->clear();
}

format_choice TSelectForm::choice() const {
  format_choice c;
  c.chosen_path = chosen_path_;
  c.chosen_format_index = chosen_format_index_;
  c.title = local_text(Title->toPlainText());
  c.folder = local_text(SaveTo->currentText());
  c.file_name = local_text(FullName->text());
  c.length_text = length_line_;
  return c;
}

void TSelectForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TSelectForm::FormShow() {
  chosen_path_.clear();
  chosen_format_index_ = -1;
  const QString configured = qtext(settings_.save_folder_path());
  // The text is compared, not the list, so the configured folder may stand in the list more than once.
  if (SaveTo->currentText() != configured) SaveTo->addItem(configured);
  SaveTo->setEditText(configured);
}

int TSelectForm::picked_line() const {
  // Typed text that differs from the line last picked selects no line.
  const int index = Choice->currentIndex();
  return index >= 0 && Choice->itemText(index) == Choice->currentText() ? index : -1;
}

void TSelectForm::ChoiceChange() {
  const int index = picked_line();
  if (index < 0) return;
  const std::string extension = extension_of(local_text(Choice->itemText(index)));
  std::string title = local_text(Title->toPlainText());
  std::replace(title.begin(), title.end(), '?', '_');
  Title->setPlainText(qtext(title));
  FullName->setText(qtext(proposed_file_name(title, extension)));
  // Long texts show their beginning, where the title and the media type are.
  FullName->setCursorPosition(0);
  if (Choice->lineEdit() != nullptr) Choice->lineEdit()->setCursorPosition(0);
}

void TSelectForm::OKClick() {
  chosen_format_index_ = picked_line();
  if (chosen_format_index_ < 0) {
    show_message_box(this, tr("Please pick one format"));
    return;
  }
  // A longer name leaves no room for the partial file's suffixes, and the download would fail at once.
  if (local_text(FullName->text()).size() > file_name_capacity) {
    show_message_box(this, tr("The file name is too long."));
    return;
  }
  chosen_path_ = local_text(SaveTo->currentText()) + "/" + local_text(FullName->text());
  accept();
}

void TSelectForm::SelectFolderClick() {
  const QString folder = browse_folder(this, shown_select_folder_title());
  if (folder.isEmpty()) return;
  SaveTo->insertItem(0, folder);
  SaveTo->setCurrentIndex(0);
  SaveTo->setEditText(folder);
}

}  // namespace gf::ui
