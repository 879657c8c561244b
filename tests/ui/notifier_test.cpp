// The desktop notification: what a notification service on the session bus receives, and that the
// program goes on undisturbed where there is no service or no bus at all.
#include "glimmerfetch/ui/notifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/ui/private_bus.h"

namespace {

using gf::ui::notify_task_ended;

struct notification {
  QString app_name;
  uint replaces_id;
  QString app_icon;
  QString summary;
  QString body;
  QVariantMap hints;
};

// Stands in for the desktop's notification service and keeps what it was sent.
class fake_notifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  std::vector<notification> received;

 public slots:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
              const QString& body, const QStringList& /*actions*/, const QVariantMap& hints,
              int /*expire_timeout*/) {
    received.push_back({app_name, replaces_id, app_icon, summary, body, hints});
    return static_cast<uint>(received.size());
  }
};

// Qt's warnings during a test, from whichever thread; a notifier that reports nothing leaves it empty.
std::mutex warnings_guard;
QStringList warnings;
void keep_warning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  const std::lock_guard lock(warnings_guard);
  if (type != QtDebugMsg) warnings << text;
}
QString warnings_seen() {
  const std::lock_guard lock(warnings_guard);
  return warnings.join('\n');
}

// On a session bus of the tests' own.
class NotifierOnBus : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus = std::make_unique<gf::test::private_bus>();
    ASSERT_TRUE(bus->started()) << "dbus-daemon does not start";
  }
  static void TearDownTestSuite() { bus.reset(); }

  void SetUp() override {
    ASSERT_TRUE(bus && bus->started());
    warnings.clear();
    previous_handler = qInstallMessageHandler(keep_warning);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_handler);
    if (service) {
      service->unregisterService("org.freedesktop.Notifications");
      QDBusConnection::disconnectFromBus(service->name());
    }
  }

  // Puts the fake service on the bus through a connection of its own, as a real one would be.
  void start_service() {
    service = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus->address(), "fake-notifications"));
    ASSERT_TRUE(service->isConnected());
    ASSERT_TRUE(
        service->registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service->registerService("org.freedesktop.Notifications"));
  }

  bool wait_for_notifications(std::size_t count) {
    return QTest::qWaitFor([&] { return fake.received.size() >= count; }, 10000);
  }

  static inline std::unique_ptr<gf::test::private_bus> bus;
  fake_notifications fake;
  std::unique_ptr<QDBusConnection> service;
  QtMessageHandler previous_handler = nullptr;
};

TEST_F(NotifierOnBus, TheServiceGetsTheAppIconTitleAndOutcome) {
  start_service();
  struct ended {
    QString title;
    const char* outcome;
  };
  // Titles come from the service: markup characters, line breaks and any script pass as they are.
  const std::vector<ended> cases = {
      {"Sourdough basics", gf::ui::download_finished_text},
      {"Tom & Jerry <b>remastered</b>", gf::ui::download_failed_text},
      {QString::fromUtf8("Ночной поезд 夜行列車\nline two"), gf::ui::download_timed_out_text},
  };
  for (const ended& task : cases) notify_task_ended(task.title, task.outcome);
  ASSERT_TRUE(wait_for_notifications(cases.size()));
  QTest::qWait(100);  // nothing beyond one notification per call
  ASSERT_EQ(fake.received.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const notification& got = fake.received[i];  // in the order the tasks ended
    SCOPED_TRACE(cases[i].title.toStdString());
    EXPECT_EQ(got.app_name, "GlimmerFetch");
    EXPECT_EQ(got.app_icon, "glimmerfetch");
    EXPECT_EQ(got.summary, cases[i].title);
    EXPECT_EQ(got.body, cases[i].outcome);
    EXPECT_EQ(got.replaces_id, 0U);  // each ending is a notification of its own
    EXPECT_EQ(got.hints.value("desktop-entry").toString(), "glimmerfetch");
  }
  EXPECT_EQ(warnings_seen().toStdString(), "");
}

TEST_F(NotifierOnBus, WithoutAServiceNothingHappensAndALaterServiceGetsOnlyItsOwn) {
  ASSERT_FALSE(
      QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
  notify_task_ended("Nobody listens", gf::ui::download_finished_text);
  QTest::qWait(300);
  start_service();
  notify_task_ended("Heard", gf::ui::download_failed_text);
  ASSERT_TRUE(wait_for_notifications(1));
  QTest::qWait(100);
  ASSERT_EQ(fake.received.size(), 1U);
  EXPECT_EQ(fake.received[0].summary, "Heard");
  EXPECT_EQ(warnings_seen().toStdString(), "");
}

// With no session bus at all. A process holds on to its first session bus, so the case runs in a
// fresh copy of this test program whose bus address leads nowhere; it must end at once, cleanly and
// silently.
TEST(NotifierWithoutBus, NothingHappens) {
  if (qEnvironmentVariableIsSet("GF_NOTIFIER_CHILD")) {
    notify_task_ended("No bus", gf::ui::download_finished_text);
    return;  // the program's end waits for the attempt to finish
  }
  QTemporaryDir folder;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GF_NOTIFIER_CHILD", "1");
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.filePath("no-bus"));
  environment.insert("XDG_RUNTIME_DIR", folder.path());  // else Qt remarks on its absence
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NotifierWithoutBus.NothingHappens"});
  ASSERT_TRUE(child.waitForFinished(30000)) << "the program does not end without a bus";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
  EXPECT_EQ(child.readAllStandardError().toStdString(), "");
}

}  // namespace

#include "notifier_test.moc"
