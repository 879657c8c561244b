// The format selection dialog: one of the video's streams, a file name and a folder.
#pragma once

#include <QDialog>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/task_desktop.h"
#include "glimmerfetch/ui/dialog_support.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace gf::ui {

class TSelectForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSelectForm(const runtime_settings& settings, QWidget* parent = nullptr);

  // What the add-task procedure does before each showing: the choice lines, the title, the length line,
  // an empty file name.
  void fill(const format_offer& offer);
  // The hand-back after the dialog has closed: chosen_path empty when cancelled, the texts the controls
  // held, and the length line as the core wrote it, whatever language the label showed it in.
  format_choice choice() const;

  void FormShow();
  void ChoiceChange();
  void OKClick();
  void SelectFolderClick();

  folder_browser browse_folder = system_folder_browser();

  QWidget* Panel1 = nullptr;
  QPlainTextEdit* Title = nullptr;
  QLabel* Label2 = nullptr;
  QToolButton* SelectFolder = nullptr;
  QComboBox* SaveTo = nullptr;
  QLineEdit* FullName = nullptr;
  QComboBox* Choice = nullptr;
  QPushButton* OK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The position of the picked line of Choice; -1 while none is picked or typed text stands in its place.
  int picked_line() const;

  const runtime_settings& settings_;
  // The length line as the core wrote it: the label shows it in the user's language, the list entry and
  // the log page keep it as written.
  std::string length_line_;
  std::string chosen_path_;
  int chosen_format_index_ = -1;
};

}  // namespace gf::ui
