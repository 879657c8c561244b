// The program's windows, made in their start-up order: the main window, then the Add-URL, format
// selection, options, confirmation, search and result picker dialogs; the about box, seldom opened and
// the dearest to draw, the main window makes when first asked for. The program makes one; tests make
// their own, each with its own folder and task state.
#pragma once

#include <memory>
#include <string>

#include "glimmerfetch/ui/Gf_main.h"

namespace gf::ui {

class program_windows {
 public:
  // Loads the configuration of `start_folder` while it makes the options dialog; when that fails,
  // load_result() asks the caller to end and no dialog after it is made.
  program_windows(std::string start_folder, task_state state);
  ~program_windows();

  const config_load_result& load_result() const;

  TGF_MainForm main;
  std::unique_ptr<TDownForm> down;
  std::unique_ptr<TSelectForm> select;
  std::unique_ptr<TOptionForm> option;
  std::unique_ptr<TConfirmForm> confirm;
  std::unique_ptr<TSearchForm> search;
  std::unique_ptr<TPickDownloadForm> pick;
};

}  // namespace gf::ui
