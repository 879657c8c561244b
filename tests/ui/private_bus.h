// A session bus of the tests' own, with nothing on it but what a test puts there. It must become the
// process's session bus before anything connects to one: start it in SetUpTestSuite.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include <sys/prctl.h>

namespace gf::test {

class private_bus {
 public:
  // Starts dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it; check started() afterwards.
  private_bus() {
    const QString config = folder_.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    // The stock session bus's rules, with no service folders: nothing real can be started on it.
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                   .arg(folder_.path())
                   .toUtf8());
    file.close();
    // The bus ends with this process, even when a test crashes.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config});
    if (!daemon_.waitForStarted(10000)) return;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = daemon_.readLine().trimmed();
    if (!address_.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
  }
  ~private_bus() {
    daemon_.kill();
    daemon_.waitForFinished();
  }
  private_bus(const private_bus&) = delete;
  private_bus& operator=(const private_bus&) = delete;

  bool started() const { return !address_.isEmpty(); }
  QString address() const { return QString::fromUtf8(address_); }

 private:
  QTemporaryDir folder_;
  QProcess daemon_;
  QByteArray address_;
};

}  // namespace gf::test
