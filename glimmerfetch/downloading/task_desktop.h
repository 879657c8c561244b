// What adding and running a task ask of the windows: the Add-URL dialog, the format selection dialog,
// placed message boxes, and the events of tasks. The window layer implements it; tests script it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "glimmerfetch/desktop.h"
#include "glimmerfetch/downloading/task.h"
#include "glimmerfetch/tasks/task_table.h"

namespace gf {

// What the format selection dialog is filled with for one video.
struct format_offer {
  std::vector<std::string> lines;  // one choice line per stream, in stream order
  std::string title;               // the title box's text
  std::string length_line;         // the length label's caption
};

// What the format selection dialog hands back when it closes. An empty `chosen_path` is a cancel. The
// four texts are what the dialog showed when it closed; the task records them in its list entry.
struct format_choice {
  std::string chosen_path;  // folder + "/" + file name
  int32_t chosen_format_index = -1;
  std::string title;        // title box
  std::string folder;       // save-to box
  std::string file_name;    // file name box
  std::string length_text;  // length label
};

class task_desktop : public desktop {
 public:
  // A message box placed `dx`, `dy` pixels from the main window's top-left corner.
  virtual void show_placed_message(const std::string& text, int dx, int dy) = 0;

  // Shows the Add-URL dialog modally; the text it handed back, empty when it was closed without OK.
  virtual std::string ask_address() = 0;

  // Fills the format selection dialog with `offer` and shows it modally.
  virtual format_choice ask_format(const format_offer& offer) = 0;

  // Task events, in the order they happened for each task; called from worker threads too, so an
  // implementation hands them to the thread that owns its windows and returns at once. The core never
  // speaks of rows: the desktop finds the task's row itself (task_records::row_of), and a task that no
  // longer has one is not shown.
  // `id` is in `phase` with new texts (its four cells) and figures; the first event of a task is its
  // placeholder (or its "Queued" row).
  virtual void task_changed(task_id id, task_phase phase, const detail_thing& texts,
                            const task_figures& figures) = 0;
  // `id` has ended with `outcome`; `texts` are its final cells.
  virtual void task_ended(task_id id, task_outcome outcome, const detail_thing& texts) = 0;

  // Runs `work`, which waits for the network, and returns once it has returned. A window runs it off
  // its own thread and, when it takes a while, shows `busy_text` with a Cancel that calls `cancel` (on
  // the window's thread; `work` must then end soon). False when the user cancelled. Without a window
  // there is nobody to cancel: `work` simply runs here.
  virtual bool wait_for(const std::string& busy_text, const std::function<void()>& work,
                        const std::function<void()>& cancel) {
    (void)busy_text;
    (void)cancel;
    work();
    return true;
  }
};

}  // namespace gf
