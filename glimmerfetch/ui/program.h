// The program's windows, made in their start-up order: the main window, then the options dialog, whose
// making loads the configuration. The main window makes every other dialog when first asked for. The
// program makes one; tests make their own, each with its own folder and task state.
#pragma once

#include <memory>
#include <string>

#include "glimmerfetch/ui/Gf_main.h"

namespace gf::ui {

class program_windows {
 public:
  // Loads the configuration of `start_folder` while it makes the options dialog; when that fails,
  // load_result() asks the caller to end.
  program_windows(std::string start_folder, task_state state);
  ~program_windows();

  const config_load_result& load_result() const;

  // The dialogs the main window makes on demand.
  TDownForm& down() { return main.down_form(); }
  TSelectForm& select() { return main.select_form(); }
  TConfirmForm& confirm() { return main.confirm_form(); }
  TSearchForm& search() { return main.search_form(); }
  TPickDownloadForm& pick() { return main.pick_form(); }

  TGF_MainForm main;
  std::unique_ptr<TOptionForm> option;
};

}  // namespace gf::ui
