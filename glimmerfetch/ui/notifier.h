// Desktop notifications: a word to the user's desktop when a download has ended, through the
// org.freedesktop.Notifications service on the session bus.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace gf::ui {

inline constexpr const char* download_finished_text =
    QT_TRANSLATE_NOOP("gf::ui::notifier", "Download finished");
inline constexpr const char* download_failed_text = QT_TRANSLATE_NOOP("gf::ui::notifier", "Download failed");
inline constexpr const char* download_timed_out_text =
    QT_TRANSLATE_NOOP("gf::ui::notifier", "Download timed out");

// Shows a notification from "GlimmerFetch" with the program's icon, the task's title as its summary
// and the outcome (one of the texts above, put into the user's language here) as its body. Returns at
// once: the message goes out from a thread of its own. Without a session bus or a notification service
// nothing happens. The caller decides when a notification is wanted. Called on the GUI thread.
void notify_task_ended(const QString& title, const QString& outcome);

}  // namespace gf::ui
