// Where addresses come in: the Add-URL command, an address dropped onto the window, one given on the
// command line or handed over by a later start in this folder. One add-task attempt runs at a time;
// an address that arrives meanwhile waits for it to end.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

#include "glimmerfetch/downloading/task_session.h"

class QWidget;

namespace gf::ui {

class address_intake : public QObject {
  Q_OBJECT
 public:
  // `window` receives drops and places the dialogs; `fill_address` puts an address into the Add-URL
  // dialog's box.
  address_intake(QWidget& window, task_session& session, std::function<void(const QString&)> fill_address);

  // Runs `attempt`, an add-task attempt with its dialogs, unless one runs already (its keys still reach
  // the window while it waits for the service); then the first address that waited for it.
  void run_attempt(const std::function<void()>& attempt);
  // The Add-URL command.
  void new_task();
  // Puts `address` into the Add-URL dialog's box and runs the add-task procedure.
  void offer(const QString& address);
  // An address handed over by a later start in this folder (empty: none): the window comes to the
  // front and, once it is placed on the screen, offers the address.
  void take_handed_over(const QString& address);
  // As offer, once the window has its place on the screen, so the dialog opens beside it.
  void offer_when_placed(const QString& address);

  bool attempt_running() const { return attempt_running_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void offer_when_placed(const QString& address, int tries);

  QWidget& window_;
  task_session& session_;
  std::function<void(const QString&)> fill_address_;
  bool attempt_running_ = false;
  QStringList waiting_;
};

}  // namespace gf::ui
