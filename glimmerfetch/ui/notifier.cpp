#include "glimmerfetch/ui/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

namespace gf::ui {

namespace {

// One thread keeps the notifications in the order the tasks ended. Connecting to the bus the first
// time waits for the bus's answer, which must never hold up the windows.
struct ordered_sender : QThreadPool {
  ordered_sender() { setMaxThreadCount(1); }
};

QThreadPool& sender() {
  static ordered_sender pool;
  return pool;
}

}  // namespace

void notify_task_ended(const QString& title, const QString& outcome) {
  sender().start([title, outcome] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    // The summary is plain text by the protocol, so a title from the service is shown as it is; the
    // body may be read as markup, and holds only our own texts.
    const QVariantMap hints{{"desktop-entry", QStringLiteral("glimmerfetch")}};
    call << QStringLiteral("GlimmerFetch") << 0U << QStringLiteral("glimmerfetch") << title << outcome
         << QStringList() << hints << -1;
    // Sent without waiting for the answer: no service means no notification and nothing else.
    bus.send(call);
  });
}

}  // namespace gf::ui
