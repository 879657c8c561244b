// The search dialog: keywords in, the service's results into search_results.
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/downloading/task_desktop.h"

class QLineEdit;
class QPushButton;

namespace gf::ui {

class TSearchForm : public QDialog {
  Q_OBJECT
 public:
  TSearchForm(const runtime_settings& settings, task_desktop& shell, QWidget* parent = nullptr);

  void GoClick();

  // The last search's (identifier, title) pairs; the search command empties it before each search.
  std::vector<std::pair<std::string, std::string>> search_results;

  QLineEdit* SearchText = nullptr;
  QPushButton* Go = nullptr;

 private:
  const runtime_settings& settings_;
  task_desktop& shell_;
};

}  // namespace gf::ui
