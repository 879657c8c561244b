// Answers modal dialogs and message boxes in turn while a test's call blocks in their event loops: each
// scripted step acts on the next modal window that becomes active.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

namespace gf::test {

class modal_script {
 public:
  using step = std::function<void(QWidget* modal)>;

  modal_script() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
  }
  ~modal_script() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted step(s) never ran"; }

  modal_script& then(step s) {
    steps_.push_back(std::move(s));
    return *this;
  }
  // Records the text of the next message box and presses its OK.
  modal_script& expect_message(QString* text) {
    return then([text](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << "expected a message box, got " << w->metaObject()->className();
      if (text != nullptr) *text = box->text();
      box->accept();
    });
  }
  // Closes the next modal window as its close box would.
  modal_script& close_it() {
    return then([](QWidget* w) { w->close(); });
  }
  bool done() const { return steps_.empty(); }
  // Modal windows that nobody scripted are closed after this many polls, so a test fails instead of
  // hanging.
  int unscripted = 0;

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      last_active_ = false;
      last_ = nullptr;
      return;
    }
    if (modal == last_ && last_active_) {
      if (++idle_ > 2000) {  // about 10 s without a step for this window
        ADD_FAILURE() << "unscripted modal window " << modal->windowTitle().toStdString();
        ++unscripted;
        modal->close();
        idle_ = 0;
      }
      return;
    }
    idle_ = 0;
    last_ = modal;
    last_active_ = true;
    if (steps_.empty()) return;
    // Each step runs from a timer of its own, so a step that opens another modal window (and so
    // waits in its event loop) does not hold up the polling that answers that window.
    QTimer::singleShot(0, modal, [s = std::move(steps_.front()), modal] { s(modal); });
    steps_.pop_front();
  }

  QTimer timer_;
  std::deque<step> steps_;
  QPointer<QWidget> last_;
  bool last_active_ = false;
  int idle_ = 0;
};

}  // namespace gf::test
