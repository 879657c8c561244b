// The options dialog. It holds the program's settings_map: its construction loads the configuration
// file, and every showing derives the runtime settings from the map again.
#pragma once

#include <QDialog>
#include <string>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/desktop.h"
#include "glimmerfetch/ui/dialog_support.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace gf::ui {

class TOptionForm : public QDialog {
  Q_OBJECT
 public:
  // Loads "<start_folder>/GlimmerFetch.conf"; a missing or malformed file is reported through `shell`
  // and load_result() then asks the program to end.
  TOptionForm(std::string start_folder, runtime_settings& settings, desktop& shell, QWidget* parent = nullptr);

  const config_load_result& load_result() const { return load_result_; }
  config_map& settings_map() { return settings_map_; }

  void derive_runtime_values();  // also FormShow
  void IsProxyClick();
  void SaveFolderExit();
  void FolderChangeClick();
  void ApplyClick();

  folder_browser browse_folder = system_folder_browser();

  QFrame* Panel1 = nullptr;
  QCheckBox* IsProxy = nullptr;
  QLineEdit* Proxy = nullptr;
  QLabel* SaveFolderLabel = nullptr;
  QLineEdit* SaveFolder = nullptr;
  QToolButton* FolderChange = nullptr;
  QLabel* ListMaxLabel = nullptr;
  QLineEdit* ListMax = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QRadioButton* YesLog = nullptr;
  QRadioButton* NoLog = nullptr;
  QPushButton* Apply = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string start_folder_;
  runtime_settings& settings_;
  config_map settings_map_;
  config_load_result load_result_;
};

}  // namespace gf::ui
