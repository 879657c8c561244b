// The single-instance check as a first start runs it (take the folder's lock, open the channel), and the
// whole hand-over of an address from a later start, each in fresh folders. Prints one line.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/support/measure.h"
#include "glimmerfetch/ui/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  constexpr int rounds = 50;
  std::vector<double> check, hand_over;
  for (int i = 0; i < rounds; ++i) {
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();
    gf::ui::single_instance first(folder.path());
    if (!first.claim()) return 1;
    bool arrived = false;
    if (!first.listen([&](const QString&) { arrived = true; })) return 1;
    check.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

    clock.restart();
    gf::ui::single_instance later(folder.path());
    if (later.claim() || !later.hand_over("https://youtu.be/dQw4w9WgXcQ", 2000)) return 1;
    while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    hand_over.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::printf(
      "single-instance check on a first start: median %.2f ms, p95 %.2f ms, max %.2f ms; "
      "hand-over from a later start until the address arrives: median %.2f ms, max %.2f ms (%d rounds)\n",
      gf::bench::percentile(check, 0.5), gf::bench::percentile(check, 0.95),
      gf::bench::percentile(check, 1.0), gf::bench::percentile(hand_over, 0.5),
      gf::bench::percentile(hand_over, 1.0), rounds);
  return 0;
}
