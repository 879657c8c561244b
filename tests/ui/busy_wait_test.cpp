// Waiting for the network behind the busy indicator: quick work shows nothing, long work shows the
// indicator while queued row writes keep arriving, and Cancel stops the work and reports it.
#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

#include "glimmerfetch/ui/busy_wait.h"
#include "tests/ui/modal_script.h"

namespace gf::ui {
namespace {

using namespace std::chrono_literals;

TEST(BusyWait, QuickWorkShowsNoIndicator) {
  QWidget owner;
  test::modal_script script;  // no step: any modal window would fail the test
  bool ran = false;
  EXPECT_TRUE(wait_with_indicator(&owner, "Searching...", [&] { ran = true; }, [] {}));
  EXPECT_TRUE(ran);
  EXPECT_EQ(script.unscripted, 0);
}

// How the user gives up waiting: the Cancel button, or Escape as with any dialog.
struct give_up_case {
  const char* name;
  std::function<void(QProgressDialog*)> act;
};

class BusyWaitGiveUp : public testing::TestWithParam<give_up_case> {};

TEST_P(BusyWaitGiveUp, StopsTheWorkWhileQueuedWritesStillArrive) {
  QWidget owner;
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  // Stands in for a download worker whose row writes must keep reaching the GUI thread.
  std::thread writer([&] {
    for (int i = 0; i < 20; ++i) {
      QMetaObject::invokeMethod(&owner, [&] { ++delivered; }, Qt::QueuedConnection);
      std::this_thread::sleep_for(20ms);
    }
  });
  QString text;
  int seen_while_waiting = 0;
  test::modal_script script;
  script.then([&](QWidget* w) {
    auto* indicator = qobject_cast<QProgressDialog*>(w);
    ASSERT_NE(indicator, nullptr);
    text = indicator->labelText();
    QTest::qWait(200);
    seen_while_waiting = delivered.load();
    GetParam().act(indicator);
  });
  const bool finished = wait_with_indicator(
      &owner, "Retrieving video information...",
      [&] {
        while (!stop.load()) std::this_thread::sleep_for(5ms);
      },
      [&] { stop.store(true); }, 100ms);
  writer.join();
  EXPECT_FALSE(finished);
  EXPECT_TRUE(stop.load());
  EXPECT_EQ(text, "Retrieving video information...");
  EXPECT_GT(seen_while_waiting, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BusyWaitGiveUp,
    testing::Values(give_up_case{"CancelButton",
                                 [](QProgressDialog* indicator) {
                                   QPushButton* cancel = indicator->findChild<QPushButton*>();
                                   ASSERT_NE(cancel, nullptr);
                                   EXPECT_EQ(cancel->text(), "Cancel");
                                   QTest::mouseClick(cancel, Qt::LeftButton);
                                 }},
                    give_up_case{"Escape",
                                 [](QProgressDialog* indicator) { QTest::keyClick(indicator, Qt::Key_Escape); }}),
    [](const auto& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace gf::ui
