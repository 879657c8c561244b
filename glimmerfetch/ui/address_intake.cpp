#include "glimmerfetch/ui/address_intake.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "glimmerfetch/downloading/add_task.h"

namespace gf::ui {

address_intake::address_intake(QWidget& window, task_session& session,
                               std::function<void(const QString&)> fill_address)
    : QObject(&window), window_(window), session_(session), fill_address_(std::move(fill_address)) {
  window_.setAcceptDrops(true);
  window_.installEventFilter(this);
}

void address_intake::run_attempt(const std::function<void()>& attempt) {
  if (attempt_running_) return;
  attempt_running_ = true;
  attempt();
  attempt_running_ = false;
  if (waiting_.isEmpty()) return;
  const QString next = waiting_.takeFirst();
  QMetaObject::invokeMethod(this, [this, next] { offer(next); }, Qt::QueuedConnection);
}

void address_intake::new_task() {
  run_attempt([this] { NewURLClick(session_); });
}

void address_intake::offer(const QString& address) {
  if (attempt_running_) {
    waiting_.append(address);
    return;
  }
  fill_address_(address);
  new_task();
}

void address_intake::take_handed_over(const QString& address) {
  if (window_.isMinimized()) window_.showNormal();
  window_.raise();
  window_.activateWindow();
  if (!address.isEmpty()) offer_when_placed(address);
}

void address_intake::offer_when_placed(const QString& address) { offer_when_placed(address, 0); }

void address_intake::offer_when_placed(const QString& address, int tries) {
  // Another of the window's dialogs is open (options, about, search): the address waits until it is
  // closed rather than opening inside it.
  if (!attempt_running_ && QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(100, this, [this, address] { offer_when_placed(address, 0); });
    return;
  }
  // Until the window system has shown the window its position is not known, and the dialog would open
  // far from it. Wait for that a short while, then offer the address anyway.
  const bool placed = window_.windowHandle() != nullptr && window_.windowHandle()->isExposed();
  if (placed || tries >= 100) {
    offer(address);
    return;
  }
  QTimer::singleShot(20, this, [this, address, tries] { offer_when_placed(address, tries + 1); });
}

bool address_intake::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  if (event->type() == QEvent::DragEnter) {
    auto* enter = static_cast<QDragEnterEvent*>(event);
    if (enter->mimeData()->hasUrls() || enter->mimeData()->hasText()) enter->acceptProposedAction();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* dropped = drop->mimeData();
    const QString address = dropped->hasUrls() && !dropped->urls().isEmpty() ? dropped->urls().first().toString()
                                                                             : dropped->text().trimmed();
    if (address.isEmpty()) return true;
    drop->acceptProposedAction();
    // The add-task procedure shows dialogs; let the drag end first.
    QMetaObject::invokeMethod(this, [this, address] { offer(address); }, Qt::QueuedConnection);
    return true;
  }
  return false;
}

}  // namespace gf::ui
