// The main window as a desktop program: the keys of its commands, an address handed over by a later
// start in the same folder, one add-task attempt at a time, and what the desktop could not open.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "glimmerfetch/ui/About.h"
#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Option.h"
#include "glimmerfetch/ui/Search_form.h"
#include "glimmerfetch/ui/address_intake.h"
#include "glimmerfetch/ui/program.h"
#include "glimmerfetch/ui/single_instance.h"
#include "tests/ui/modal_script.h"
#include "tests/ui/program_fixture.h"
#include "tools/loopback/server.h"

namespace gf::ui {
namespace {

class DesktopCitizenTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    write_file(path("glimmerfetch.lst"), "aaaaaaaaaaa/First clip/done/1.51 KB\n");
  }
  TGF_MainForm& start() {
    TGF_MainForm& window = open_windows().main;
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  void select_first_row() {
    QTableView& grid = *main().AdvStringGrid1;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 1)).center());
  }
};

// Each command's key, pressed on the window, opens what its menu item opens.
TEST_F(DesktopCitizenTest, KeysRunTheirCommands) {
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* opens;  // class of the modal window that appears
    QString detail;     // its caption, the message's text or the box's text
  } cases[] = {
      {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, "gf::ui::TDownForm", "Add Youtube URL"},
      {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "gf::ui::TSearchForm", ""},
      {"Ctrl+,", Qt::Key_Comma, Qt::ControlModifier, "gf::ui::TOptionForm", ""},
      {"F1 (no help file here)", Qt::Key_F1, Qt::NoModifier, "QMessageBox", "Help file not found."},
      {"Del on a row", Qt::Key_Delete, Qt::NoModifier, "gf::ui::TConfirmForm", ""},
      {"Ctrl+R on a row", Qt::Key_R, Qt::ControlModifier, "gf::ui::TDownForm",
       "http://www.youtube.com/watch?v=aaaaaaaaaaa"},
  };
  start();
  select_first_row();
  for (const auto& c : cases) {
    QString opened, detail;
    test::modal_script script;
    script.then([&](QWidget* w) {
      opened = w->metaObject()->className();
      if (auto* box = qobject_cast<QMessageBox*>(w))
        detail = box->text();
      else if (auto* down = qobject_cast<TDownForm*>(w))
        detail = c.key == Qt::Key_R ? down->YoutubeURL->toPlainText() : down->windowTitle();
      w->close();
    });
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main())) << c.name;
    QTest::keyClick(main().AdvStringGrid1, static_cast<Qt::Key>(c.key), c.modifiers);
    QTest::qWait(50);
    EXPECT_TRUE(script.done()) << c.name;
    EXPECT_EQ(opened, c.opens) << c.name;
    if (!c.detail.isEmpty()) {
      EXPECT_EQ(detail, c.detail) << c.name;
    }
  }

  // Ctrl+Q closes the window as its close box does: the list is saved.
  std::filesystem::remove(path("glimmerfetch.lst"));
  main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
  QTest::keyClick(&main(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(main().isVisible());
  EXPECT_EQ(read_file(path("glimmerfetch.lst")).substr(0, 12), "aaaaaaaaaaa/");
}

TEST_F(DesktopCitizenTest, AHandedOverAddressIsOfferedInTheDialogBesideTheWindow) {
  start();
  single_instance first(QString::fromStdString(folder));
  ASSERT_TRUE(first.claim());
  ASSERT_TRUE(first.listen([this](const QString& address) { main().intake().take_handed_over(address); }));
  QString offered;
  QPoint dialog_at;
  test::modal_script script;
  script.then([&](QWidget* w) {
    auto* down = qobject_cast<TDownForm*>(w);
    ASSERT_NE(down, nullptr);
    offered = down->YoutubeURL->toPlainText();
    dialog_at = down->frameGeometry().topLeft();
    w->close();  // offered only: nothing happens unless the person says OK
  });

  single_instance later(QString::fromStdString(folder));
  EXPECT_FALSE(later.claim());
  ASSERT_TRUE(later.hand_over("https://youtu.be/dQw4w9WgXcQ", 1500));
  EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 5000));

  EXPECT_EQ(offered, "https://youtu.be/dQw4w9WgXcQ");
  EXPECT_EQ(dialog_at, main().frameGeometry().topLeft() + QPoint(100, 100));
  EXPECT_EQ(session().running_count.value(), 0);
  EXPECT_EQ(main().grid_row_count(), 2);
}

TEST(SingleInstance, FoldersAndUsersHaveTheirOwnChannel) {
  const QString here = QDir::currentPath();
  EXPECT_EQ(instance_key(here), instance_key(here + "/."));
  EXPECT_NE(instance_key(here), instance_key(QDir::tempPath()));
  EXPECT_TRUE(instance_key(here).startsWith(QStringLiteral("glimmerfetch-%1-").arg(::getuid())));
}

// A program that ends without its destructors (transfers under way) gives the folder up first. What it
// started (a player, a file manager) and what outlives it does not hold the folder on.
TEST(SingleInstance, ReleaseGivesTheLockAndTheChannelUpEvenWhileItsChildrenRun) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  single_instance holder(folder.path());
  ASSERT_TRUE(holder.claim());
  ASSERT_TRUE(holder.listen([](const QString&) {}));
  single_instance later(folder.path());
  ASSERT_FALSE(later.claim());
  QProcess child;
  child.start("sleep", {"30"});
  ASSERT_TRUE(child.waitForStarted());

  holder.release();
  EXPECT_FALSE(QFileInfo::exists(holder.channel_path()));
  EXPECT_TRUE(later.claim());
  child.kill();
  child.waitForFinished();
}

// A holder that never listens (hung at start-up) does not keep a later start waiting past its deadline;
// an address with a line break in it still arrives whole, as one line.
TEST(SingleInstance, HandingOverEndsByTheDeadlineAndKeepsTheAddressWhole) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  single_instance holder(folder.path());
  ASSERT_TRUE(holder.claim());
  single_instance later(folder.path());
  ASSERT_FALSE(later.claim());
  EXPECT_FALSE(later.hand_over("aaaaaaaaaaa", 200));

  QStringList arrived;
  ASSERT_TRUE(holder.listen([&](const QString& address) { arrived << address; }));
  ASSERT_TRUE(later.hand_over("aaaaaaaaaaa\nbbbbbbbbbbb", 1500));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 5000));
  EXPECT_EQ(arrived, QStringList{"aaaaaaaaaaa bbbbbbbbbbb"});
}

// The channel is the user's alone and goes with the listener; a peer that never sends a whole line
// delivers nothing and does not stop the next one.
TEST(SingleInstance, TheChannelIsTheUsersAloneAndOnlyWholeLinesArrive) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  single_instance holder(folder.path());
  ASSERT_TRUE(holder.claim());
  QStringList arrived;
  ASSERT_TRUE(holder.listen([&](const QString& address) { arrived << address; }));
  const QString channel = holder.channel_path();
  EXPECT_EQ(QFileInfo(channel).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  const auto send_raw = [&](const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(channel);
    std::memcpy(to.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    for (qsizetype sent = 0; sent < bytes.size();) {
      const ssize_t n =
          ::send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) break;  // the holder gave up on this peer
      sent += n;
      QCoreApplication::processEvents();
    }
    ::close(fd);
  };
  send_raw("no line break");
  send_raw(QByteArray(100 * 1024, 'a'));
  single_instance later(folder.path());
  ASSERT_TRUE(later.hand_over("ccccccccccc", 1500));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(arrived, QStringList{"ccccccccccc"});

  holder.stop_listening();
  EXPECT_FALSE(QFileInfo::exists(channel));
  EXPECT_FALSE(later.hand_over("ddddddddddd", 200));
}

// An address that arrives while an attempt waits for the service neither opens a second Add-URL dialog
// inside the first attempt nor gets lost: it is offered once, after the first attempt has ended.
TEST_F(DesktopCitizenTest, AnAddressArrivingDuringAnAttemptWaitsForItAndRunsOnce) {
  loopback::server silent([](const loopback::request&, loopback::connection& conn) { conn.hold(); });
  ASSERT_TRUE(silent.listening());
  write_config("100", silent.origin());
  start();
  QStringList offered;
  test::modal_script script;
  script
      .then([&](QWidget* w) {
        auto* down = qobject_cast<TDownForm*>(w);
        ASSERT_NE(down, nullptr);
        offered << down->YoutubeURL->toPlainText();
        QTest::mouseClick(down->OK, Qt::LeftButton);
        // The retrieval now waits for the silent service; meanwhile another address arrives, and the
        // person presses Ctrl+N too.
        QTimer::singleShot(0, &main(), [this] {
          main().intake().take_handed_over("bbbbbbbbbbb");
          QTest::keyClick(&main(), Qt::Key_N, Qt::ControlModifier);
        });
      })
      .then([&](QWidget* w) {
        auto* indicator = qobject_cast<QProgressDialog*>(w);
        ASSERT_NE(indicator, nullptr) << w->metaObject()->className();
        QTest::mouseClick(indicator->findChild<QPushButton*>(), Qt::LeftButton);
      })
      .then([&](QWidget* w) {
        auto* down = qobject_cast<TDownForm*>(w);
        ASSERT_NE(down, nullptr) << w->metaObject()->className();
        offered << down->YoutubeURL->toPlainText();
        w->close();
      });
  main().intake().offer("aaaaaaaaaaa");
  EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 10000));
  QTest::qWait(300);  // room for a wrongly repeated offer to show up

  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.unscripted, 0);
  EXPECT_EQ(offered, (QStringList{"aaaaaaaaaaa", "bbbbbbbbbbb"}));
  EXPECT_EQ(session().running_count.value(), 0);
}

// An address handed over while another of the window's dialogs is open waits until it is closed.
TEST_F(DesktopCitizenTest, AHandedOverAddressWaitsForAnOpenDialog) {
  start();
  bool about_open_when_offered = true;
  TAboutForm* about = nullptr;
  QString offered;
  test::modal_script script;
  script
      .then([&](QWidget* w) {
        about = qobject_cast<TAboutForm*>(w);
        ASSERT_NE(about, nullptr) << w->metaObject()->className();
        main().intake().take_handed_over("ccccccccccc");
        QTimer::singleShot(300, w, [w] { w->close(); });
      })
      .then([&](QWidget* w) {
        auto* down = qobject_cast<TDownForm*>(w);
        ASSERT_NE(down, nullptr) << w->metaObject()->className();
        about_open_when_offered = about->isVisible();
        offered = down->YoutubeURL->toPlainText();
        w->close();
      });
  main().AboutClick();
  EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 5000));
  EXPECT_FALSE(about_open_when_offered);
  EXPECT_EQ(offered, "ccccccccccc");
}

TEST_F(DesktopCitizenTest, AFolderTheDesktopCannotOpenIsReported) {
  start();
  QString message;
  test::modal_script script;
  script.expect_message(&message);
  main().OpenTheFolder->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(message.startsWith(QString::fromStdString("Could not open the folder " + folder + ".")))
      << message.toStdString();
}

}  // namespace
}  // namespace gf::ui
