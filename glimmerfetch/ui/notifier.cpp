#include "glimmerfetch/ui/notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

namespace gf::ui {

namespace {

// One thread keeps the notifications in the order the tasks ended. Connecting to the bus the first
// time waits for the bus's answer, which must never hold up the windows. The application owns the
// thread, so a notification sent as it closes goes out before the bus connections are torn down.
QThreadPool& sender() {
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
  }
  return *pool;
}

}  // namespace

void notify_task_ended(const QString& title, const QString& outcome_text) {
  const QString outcome = QCoreApplication::translate("gf::ui::notifier", outcome_text.toUtf8().constData());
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
