// The program's windows and the settings they share. Making them loads the configuration into the
// settings map; the main window makes each dialog, the options dialog too, when first asked for. The
// program makes one; tests make their own, each with its own folder and task state.
#pragma once

#include <string>

#include "glimmerfetch/ui/Gf_main.h"

namespace gf::ui {

class program_windows {
 public:
  // Clears what saves cut short left in `start_folder`, then loads its configuration; when that fails,
  // load_result() asks the caller to end. Expects this program to hold the folder (one per folder).
  program_windows(std::string start_folder, task_state state);
  ~program_windows();

  const config_load_result& load_result() const { return load_result_; }

  // The dialogs the main window makes on demand.
  TDownForm& down() { return main.down_form(); }
  TSelectForm& select() { return main.select_form(); }
  TConfirmForm& confirm() { return main.confirm_form(); }
  TSearchForm& search() { return main.search_form(); }
  TPickDownloadForm& pick() { return main.pick_form(); }
  TOptionForm& option() { return main.option_form(); }

  // The configuration file's settings for the whole run; before the main window, which reads it until
  // it has closed.
  config_map settings_map;
  TGF_MainForm main;

 private:
  config_load_result load_result_;
};

}  // namespace gf::ui
