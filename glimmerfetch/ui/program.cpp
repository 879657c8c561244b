#include "glimmerfetch/ui/program.h"

#include "glimmerfetch/platform/files.h"

#include "glimmerfetch/ui/Option.h"

namespace gf::ui {

program_windows::program_windows(std::string start_folder, task_state state)
    : main(std::move(start_folder), state) {
  platform::remove_stale_temporaries(main.start_folder());
  option = std::make_unique<TOptionForm>(main.start_folder(), state.settings, main.desktop(), &main);
  if (option->load_result().end_process) return;
  main.attach(*option);
}

// The options dialog goes before the main window, whose child it is.
program_windows::~program_windows() = default;

const config_load_result& program_windows::load_result() const { return option->load_result(); }

}  // namespace gf::ui
