// What the core asks of the desktop, answered with the real windows: placed message boxes, the Add-URL
// and format selection dialogs, the busy indicator, and task events handed to the GUI thread.
#pragma once

#include "glimmerfetch/downloading/task_desktop.h"

namespace gf::ui {

class TGF_MainForm;

class window_desktop : public task_desktop {
 public:
  explicit window_desktop(TGF_MainForm& main) : main_(main) {}

  void show_message(const std::string& text, const std::string& caption, message_icon icon) override;
  void show_placed_message(const std::string& text, int dx, int dy) override;
  std::string ask_address() override;
  format_choice ask_format(const format_offer& offer) override;
  // Any thread: the event is queued to the GUI thread and this returns at once.
  void task_changed(task_id id, task_phase phase, const detail_thing& texts,
                    const task_figures& figures) override;
  void task_ended(task_id id, task_outcome outcome, const detail_thing& texts) override;
  bool wait_for(const std::string& busy_text, const std::function<void()>& work,
                const std::function<void()>& cancel) override;

 private:
  TGF_MainForm& main_;
};

}  // namespace gf::ui
