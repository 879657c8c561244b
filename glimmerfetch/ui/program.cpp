#include "glimmerfetch/ui/program.h"

#include "glimmerfetch/platform/files.h"

namespace gf::ui {

program_windows::program_windows(task_session& session, runtime_settings& settings) : main(session, settings) {
  platform::remove_stale_temporaries(main.start_folder());
  load_result_ = load_config(main.start_folder(), settings_map, settings, main.desktop());
  if (load_result_.end_process) return;
  main.attach(settings_map);
}

program_windows::~program_windows() = default;

}  // namespace gf::ui
