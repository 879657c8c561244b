#include "glimmerfetch/ui/program.h"

#include "glimmerfetch/platform/files.h"

#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Option.h"
#include "glimmerfetch/ui/Pick_form.h"
#include "glimmerfetch/ui/Search_form.h"
#include "glimmerfetch/ui/Select.h"

namespace gf::ui {

program_windows::program_windows(std::string start_folder, task_state state)
    : main(std::move(start_folder), state) {
  platform::remove_stale_temporaries(main.start_folder());
  down = std::make_unique<TDownForm>(&main);
  select = std::make_unique<TSelectForm>(state.settings, &main);
  option = std::make_unique<TOptionForm>(main.start_folder(), state.settings, main.desktop(), &main);
  if (option->load_result().end_process) return;
  confirm = std::make_unique<TConfirmForm>(&main);
  search = std::make_unique<TSearchForm>(state.settings, main.desktop(), &main);
  pick = std::make_unique<TPickDownloadForm>(&main);
  main.attach({down.get(), select.get(), option.get(), confirm.get(), search.get(), pick.get()});
}

// Members go in reverse order: the dialogs before the main window, whose children they are.
program_windows::~program_windows() = default;

const config_load_result& program_windows::load_result() const { return option->load_result(); }

}  // namespace gf::ui
