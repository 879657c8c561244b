// Waiting for the network without freezing the windows: the work runs on its own thread while the GUI
// thread keeps painting, and a busy indicator with Cancel appears when the wait grows long.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace gf::ui {

// Runs `work` on a thread of its own and returns when it has returned. Until then the GUI thread
// handles paint and queued events but no user input; after `patience` a modal indicator showing
// `text` offers Cancel, which calls `cancel` and goes on waiting, without the indicator, for `work`.
// False when the user cancelled.
bool wait_with_indicator(QWidget* owner, const QString& text, const std::function<void()>& work,
                         const std::function<void()>& cancel,
                         std::chrono::milliseconds patience = std::chrono::milliseconds(500));

}  // namespace gf::ui
