#include "glimmerfetch/ui/busy_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

namespace gf::ui {

bool wait_with_indicator(QWidget* owner, const QString& text, const std::function<void()>& work,
                         const std::function<void()>& cancel, std::chrono::milliseconds patience) {
  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished.store(true);
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });

  // First stretch: input waits in the queue, so no command can start a second attempt meanwhile.
  QTimer::singleShot(patience, &loop, [&loop] { loop.quit(); });
  loop.exec(QEventLoop::ExcludeUserInputEvents);

  bool cancelled = false;
  if (!finished.load()) {
    QProgressDialog indicator(text, QCoreApplication::translate("gf::ui::busy_wait", "Cancel"), 0, 0, owner);
    indicator.setObjectName("BusyIndicator");
    indicator.setWindowTitle("GlimmerFetch");
    indicator.setAccessibleName(text);
    indicator.setWindowModality(Qt::ApplicationModal);
    indicator.setMinimumDuration(0);
    indicator.setAutoClose(false);
    indicator.setAutoReset(false);
    // Cancel, the close box and Escape all give up waiting.
    const auto give_up = [&] {
      if (cancelled) return;
      cancelled = true;
      cancel();
      loop.quit();
    };
    QObject::connect(&indicator, &QProgressDialog::canceled, give_up);
    QObject::connect(&indicator, &QDialog::rejected, give_up);
    indicator.show();
    // The worker may have ended while the indicator was being made; its quit is then already queued.
    if (!finished.load()) loop.exec();
    indicator.hide();
    // After a cancel the request ends within moments; until then input still waits.
    if (!finished.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  worker.join();
  return !cancelled;
}

}  // namespace gf::ui
