// The options dialog. It edits the program's settings_map, loaded at start-up before the dialog is
// first made, and every showing derives the runtime settings from the map again.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/ui/dialog_support.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace gf::ui {

class TOptionForm : public QDialog {
  Q_OBJECT
 public:
  // Shows and edits `settings_map` (loaded from "<start_folder>/GlimmerFetch.conf"); Apply writes it back
  // there.
  TOptionForm(std::string start_folder, config_map& settings_map, runtime_settings& settings,
              QWidget* parent = nullptr);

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
  QLabel* MaxDownloadsLabel = nullptr;
  QSpinBox* MaxDownloads = nullptr;
  QCheckBox* QueueDownloads = nullptr;
  QLabel* RetryTimesLabel = nullptr;
  QSpinBox* RetryTimes = nullptr;
  QLabel* ConnectionsLabel = nullptr;
  QSpinBox* Connections = nullptr;
  QPushButton* Apply = nullptr;

 signals:
  // Apply has written the settings and derived the runtime settings from them.
  void settings_applied();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The added number settings: each box with its caption and the setting it shows.
  struct number_binding {
    QLabel* caption;
    QSpinBox* box;
    number_setting setting;
  };
  void place_added_settings();

  std::string start_folder_;
  config_map& settings_map_;
  runtime_settings& settings_;
  std::array<number_binding, 3> number_bindings_{};
};

}  // namespace gf::ui
