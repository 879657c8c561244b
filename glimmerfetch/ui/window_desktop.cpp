/*
 * Carries out the core's requests on the main window. Messages and the address and format dialogs
 * run modally and return the user's answer. Task updates are queued onto the main window's thread,
 * and long work runs under a busy indicator.
 */
#include "glimmerfetch/ui/window_desktop.h"

#include <QCoreApplication>

#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Gf_main.h"
#include "glimmerfetch/ui/Select.h"
#include "glimmerfetch/ui/busy_wait.h"
#include "glimmerfetch/ui/core_texts.h"
#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {

void window_desktop::show_message(const std::string& text, const std::string& caption, message_icon icon) {
  (void)caption;  // every message box of the program carries the application's title
  // No screen position is given, and only the error icon marks the box as an error.
  show_message_box(&main_, shown_text(text), std::nullopt, icon == message_icon::error);
}

void window_desktop::show_placed_message(const std::string& text, int dx, int dy) {
  // The offset is measured from the main window frame's top-left corner.
  show_message_box(&main_, shown_text(text), main_.frameGeometry().topLeft() + QPoint(dx, dy));
}

std::string window_desktop::ask_address() {
  TDownForm& down = main_.down_form();
  // Placed before exec; once the modal dialog closes, the address the user entered is returned.
  place_beside(&down, &main_, 100, 100);
  down.setWindowTitle(QCoreApplication::translate("gf::ui::window_desktop", "Add Youtube URL"));
  down.exec();
  return down.entered_address();
}

format_choice window_desktop::ask_format(const format_offer& offer) {
  TSelectForm& select = main_.select_form();
  // Filled before exec so the dialog lists this offer's formats.
  select.fill(offer);
  place_beside(&select, &main_, 100, 50);
  select.exec();
  return select.choice();
}

void window_desktop::task_changed(task_id id, task_phase phase, const detail_thing& texts,
                                  const task_figures& figures) {
  // Queued, so the main window's task_changed runs on its own thread. The texts and figures are
  // captured by value, so the lambda keeps its own copies to use later.
  QMetaObject::invokeMethod(
      &main_, [main = &main_, id, phase, texts, figures] { main->task_changed(id, phase, texts, figures); },
      Qt::QueuedConnection);
}

void window_desktop::task_ended(task_id id, task_outcome outcome, const detail_thing& texts) {
  QMetaObject::invokeMethod(
      &main_, [main = &main_, id, outcome, texts] { main->task_ended(id, outcome, texts); },
      Qt::QueuedConnection);
}

bool window_desktop::wait_for(const std::string& busy_text, const std::function<void()>& work,
                              const std::function<void()>& cancel) {
  // Returns whatever wait_with_indicator returns.
  return wait_with_indicator(&main_, shown_text(busy_text), work, cancel);
}

}  // namespace gf::ui
