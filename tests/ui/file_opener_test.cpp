// A finished download on the desktop: "Open file", "Show in folder" and the double-click, through the
// main window's row commands, with a file manager on a session bus of the tests' own, without one, and
// with a desktop that opens nothing.
#include "glimmerfetch/ui/file_opener.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "glimmerfetch/ui/Gf_main.h"
#include "tests/ui/modal_script.h"
#include "tests/ui/private_bus.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/url_catcher.h"

namespace gf::ui {
namespace {

using test::url_catcher;

// Stands in for the desktop's file manager and keeps what it was asked to show.
class fake_file_manager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  struct request {
    QStringList uris;
    QString startup_id;
  };
  std::vector<request> shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString& startup_id) { shown.push_back({uris, startup_id}); }
};

const char* const two_entries =
    "aaaaaaaaaaa/First clip/done/1.51 KB\n"
    "bbbbbbbbbbb/Second clip/fail/0 Bytes\n";

class OpenFileTest : public test::ProgramTest {
 protected:
  static void SetUpTestSuite() {
    bus = std::make_unique<test::private_bus>();
    ASSERT_TRUE(bus->started()) << "dbus-daemon does not start";
  }
  static void TearDownTestSuite() { bus.reset(); }

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(bus && bus->started());
    write_file(path("glimmerfetch.lst"), two_entries);
  }
  void TearDown() override {
    if (service) {
      service->unregisterService("org.freedesktop.FileManager1");
      QDBusConnection::disconnectFromBus(service->name());
    }
    ProgramTest::TearDown();
  }

  // Puts the fake file manager on the bus through a connection of its own, as a real one would be.
  void start_file_manager() {
    service =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus->address(), "fake-file-manager"));
    ASSERT_TRUE(service->isConnected());
    ASSERT_TRUE(service->registerObject("/org/freedesktop/FileManager1", &file_manager,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service->registerService("org.freedesktop.FileManager1"));
  }

  // The window with the two loaded rows and a third, a task of this run that ended `status` writing
  // `file_name` (which is there); the third row is selected.
  void start_with_own_task(const std::string& file_name = "Own clip.webm",
                           const std::string& status = "Done") {
    open_windows();
    main().set_end_notice(nullptr);
    write_file(path(file_name), "webm");
    const task_id id = session().task_count.fetch_add(1);
    const detail_thing record{std::to_string(id + 1), path(file_name), status, "4 Bytes", "ccccccccccc"};
    session().task_table.append(id, record);
    main().task_ended(id, status == "Done" ? task_outcome::done : task_outcome::failed, record);
    select_row(3);
  }

  QTableView& grid() { return *main().AdvStringGrid1; }
  QPoint centre_of(int row) { return grid().visualRect(grid().model()->index(row - 1, 1)).center(); }
  void select_row(int row) { QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, centre_of(row)); }
  // The row menu as the user opens it on the selected row.
  void open_row_menu() {
    main().AdvStringGrid1MouseDown(QPoint(10, 10));
    main().PopupMenu2->hide();
  }
  QUrl own_file() { return QUrl::fromLocalFile(QString::fromStdString(path("Own clip.webm"))); }

  static inline std::unique_ptr<test::private_bus> bus;
  fake_file_manager file_manager;
  std::unique_ptr<QDBusConnection> service;
};

TEST_F(OpenFileTest, TheFileManagerShowsTheFileSelected) {
  start_file_manager();
  url_catcher desktop;
  start_with_own_task();
  main().ShowInFolder->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !file_manager.shown.empty(); }, 10000));
  QTest::qWait(100);
  ASSERT_EQ(file_manager.shown.size(), 1u);
  EXPECT_EQ(file_manager.shown[0].uris, QStringList{own_file().toString()});
  EXPECT_EQ(file_manager.shown[0].startup_id, "");
  EXPECT_TRUE(desktop.opened.isEmpty()) << "the folder opened as well";
}

TEST_F(OpenFileTest, WithoutAFileManagerTheFolderOpens) {
  url_catcher desktop;
  start_with_own_task();
  main().ShowInFolder->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, 10000));
  EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder))});
}

// Neither a file manager nor a program for folders (the offscreen desktop opens nothing).
TEST_F(OpenFileTest, WhenTheFolderCannotOpenEitherAMessageSaysSo) {
  start_with_own_task();
  QString message;
  test::modal_script script;
  script.expect_message(&message);
  main().ShowInFolder->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 10000));
  EXPECT_TRUE(message.startsWith(QString::fromStdString("Could not open the folder " + folder + ".")))
      << message.toStdString();
}

TEST_F(OpenFileTest, OpenFileAndADoubleClickOpenTheFinishedFile) {
  url_catcher desktop;
  start_with_own_task();
  main().OpenFile->trigger();
  QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, centre_of(3));
  EXPECT_EQ(desktop.opened, (QList<QUrl>{own_file(), own_file()}));
  // A double-click on a row whose file is not known, or that did not finish, opens nothing.
  for (const int row : {1, 2}) QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, centre_of(row));
  EXPECT_EQ(desktop.opened.size(), 2);
}

// Deleted or moved since: the user is told, beside the window, and nothing else happens.
TEST_F(OpenFileTest, AFileNoLongerThereIsSaidAndNothingOpens) {
  start_file_manager();
  url_catcher desktop;
  start_with_own_task();
  std::filesystem::remove(path("Own clip.webm"));
  const struct {
    const char* name;
    std::function<void()> command;
  } commands[] = {
      {"Open file", [&] { main().OpenFile->trigger(); }},
      {"Show in folder", [&] { main().ShowInFolder->trigger(); }},
      {"double-click", [&] { QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, centre_of(3)); }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    QString message;
    QPoint placed;
    test::modal_script script;
    script.then([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << w->metaObject()->className();
      placed = box->pos();
      message = box->text();
      box->accept();
    });
    c.command();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 5000));
    EXPECT_EQ(message, "The file is no longer there.");
    EXPECT_EQ(placed, main().frameGeometry().topLeft() + QPoint(100, 50));
  }
  QTest::qWait(100);
  EXPECT_TRUE(desktop.opened.isEmpty());
  EXPECT_TRUE(file_manager.shown.empty());
}

// The two commands follow the selected row: a finished file the session knows, and nothing else.
TEST_F(OpenFileTest, TheCommandsAreThereOnlyForAFinishedFileOfKnownPlace) {
  start_with_own_task("Broken clip.webm", "Fail");
  QStringList items;
  for (QAction* item : main().PopupMenu2->actions()) items << item->objectName();
  EXPECT_EQ(items.mid(5), (QStringList{"OpenFile", "ShowInFolder"})) << "after the other row commands";

  const struct {
    const char* name;
    int row;
    bool enabled;
  } cases[] = {
      // The list file keeps no path, and the title is the video's, not its file's.
      {"a loaded Done row", 1, false},
      {"a loaded failed row", 2, false},
      {"a failed row of this run", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select_row(c.row);
    open_row_menu();
    EXPECT_EQ(main().OpenFile->isEnabled(), c.enabled);
    EXPECT_EQ(main().ShowInFolder->isEnabled(), c.enabled);
  }

  // This run has since downloaded the first row's video again, to the end: the row finds that file.
  write_file(path("Again.webm"), "webm");
  session().download_list.add_entry("aaaaaaaaaaa");
  ASSERT_TRUE(session().download_list.set_file("aaaaaaaaaaa", "Again.webm", folder));
  ASSERT_TRUE(session().download_list.set_done("aaaaaaaaaaa", true));
  select_row(1);
  open_row_menu();
  EXPECT_TRUE(main().OpenFile->isEnabled());
  url_catcher desktop;
  test::modal_script script;  // a message here would be a fault: closed after a while, failing the test
  main().OpenFile->trigger();
  EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(path("Again.webm")))});
}

}  // namespace
}  // namespace gf::ui

#include "file_opener_test.moc"
