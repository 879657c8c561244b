#include "glimmerfetch/ui/busy_wait.h"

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
    QProgressDialog indicator(text, QObject::tr("Cancel"), 0, 0, owner);
    indicator.setObjectName("BusyIndicator");
    indicator.setWindowTitle("GlimmerFetch");
    indicator.setAccessibleName(text);
    indicator.setWindowModality(Qt::ApplicationModal);
    indicator.setMinimumDuration(0);
    indicator.setAutoClose(false);
    indicator.setAutoReset(false);
    QObject::connect(&indicator, &QProgressDialog::canceled, [&] {
      if (cancelled) return;
      cancelled = true;
      cancel();
      indicator.hide();
    });
    indicator.show();
    // The worker may have ended while the indicator was being made; its quit is then already queued.
    if (!finished.load()) loop.exec();
    indicator.hide();
  }
  worker.join();
  return !cancelled;
}

}  // namespace gf::ui
