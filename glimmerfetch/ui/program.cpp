/*
 * Clears leftover temporaries, loads the start folder's configuration and attaches the settings to
 * the main window.
 */
#include "glimmerfetch/ui/program.h"

#include "glimmerfetch/platform/files.h"

namespace gf::ui {

program_windows::program_windows(std::string start_folder, task_state state)
    : main(std::move(start_folder), state) {
  platform::remove_stale_temporaries(main.start_folder());
  load_result_ = load_config(main.start_folder(), settings_map, state.settings, main.desktop());
  // A load that asks to end skips attaching.
  if (load_result_.end_process) return;
  main.attach(settings_map);
}

program_windows::~program_windows() = default;

}  // namespace gf::ui
