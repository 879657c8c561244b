// The main window through its real widgets: start-up and closing with the list file, the row commands
// and their enabling, and one whole task from the toolbar button to "Done".
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QScrollBar>
#include <filesystem>
#include <vector>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/ui/About.h"
#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Pick_form.h"
#include "glimmerfetch/ui/Search_form.h"
#include "glimmerfetch/ui/Select.h"
#include "glimmerfetch/ui/program.h"
#include "glimmerfetch/ui/task_model.h"
#include "kovel/Kv.h"
#include "tests/ui/modal_script.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/url_catcher.h"
#include "tools/loopback/server.h"
#include "tools/standin/service.h"

namespace gf::ui {
namespace {

using namespace std::chrono_literals;

using test::url_catcher;

const char* const three_entries =
    "aaaaaaaaaaa/First clip/done/1.51 KB\n"
    "bbbbbbbbbbb/Second clip/fail/0 Bytes\n"
    "ccccccccccc/Third/clip/done/2.90 MB\n";

class MainWindowTest : public test::ProgramTest {
 protected:
  // Makes the windows and shows the main one; start-up messages go to the test's modal script.
  TGF_MainForm& start() { return open_windows().main; }
  QTableView& grid() { return *windows_->main.AdvStringGrid1; }
  QModelIndex at(int row, int column) { return grid().model()->index(row - 1, column); }
  QString cell(int row, int column) { return at(row, column).data().toString(); }
  QStringList row_texts(int row) { return {cell(row, 0), cell(row, 1), cell(row, 2), cell(row, 3)}; }
  void select_row(int row) {
    const QRect r = grid().visualRect(at(row, 1));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, r.center());
  }
  // Answers an add-task attempt's dialogs: `address` and OK, then the first format and OK.
  static void answer_new_task(test::modal_script& script, const QString& address) {
    script
        .then([address](QWidget* w) {
          auto* down = qobject_cast<TDownForm*>(w);
          ASSERT_NE(down, nullptr);
          down->YoutubeURL->setPlainText(address);
          QTest::mouseClick(down->OK, Qt::LeftButton);
        })
        .then([](QWidget* w) {
          auto* select = qobject_cast<TSelectForm*>(w);
          ASSERT_NE(select, nullptr);
          select->Choice->setCurrentIndex(0);
          select->ChoiceChange();
          QTest::mouseClick(select->OK, Qt::LeftButton);
        });
  }
};

TEST_F(MainWindowTest, StartUpShowsTheListFileOldestFirst) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  ASSERT_EQ(main().grid_row_count(), 4);
  EXPECT_EQ(row_texts(1), (QStringList{"1", "First clip", "Done", "1.51 KB"}));
  EXPECT_EQ(row_texts(2), (QStringList{"2", "Second clip", "Fail", "0 Bytes"}));
  EXPECT_EQ(row_texts(3), (QStringList{"3", "Third/clip", "Done", "2.90 MB"}));
  EXPECT_EQ(session().task_count.load(), 3);
  EXPECT_EQ(grid().model()->headerData(0, Qt::Horizontal).toString(), "SN");
  EXPECT_EQ(grid().model()->headerData(3, Qt::Horizontal).toString(), "Bytes");
  EXPECT_EQ(main().windowTitle(), "GlimmerFetch");
}

TEST_F(MainWindowTest, StartUpWithoutAListShowsOneEmptyRow) {
  start();
  EXPECT_EQ(main().grid_row_count(), 2);
  EXPECT_EQ(row_texts(1), (QStringList{"", "", "", ""}));
}

TEST_F(MainWindowTest, ABadCapacityIsReportedAtStartAndKeepsTheWindowOpenAtClose) {
  write_config("abc");
  write_file(path("glimmerfetch.lst"), three_entries);
  QString at_start, at_close;
  test::modal_script script;
  script.expect_message(&at_start).expect_message(&at_close);
  start();
  EXPECT_EQ(at_start, "'abc' is not a valid integer value");
  EXPECT_EQ(main().grid_row_count(), 2);  // the list was not loaded
  EXPECT_EQ(session().download_list.size(), 0u);

  std::filesystem::remove(path("glimmerfetch.lst"));
  EXPECT_FALSE(main().close());
  EXPECT_EQ(at_close, "'abc' is not a valid integer value");
  EXPECT_TRUE(main().isVisible());
  EXPECT_FALSE(std::filesystem::exists(path("glimmerfetch.lst")));
}

TEST_F(MainWindowTest, ClosingSavesTheList) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  EXPECT_TRUE(main().close());
  EXPECT_EQ(read_file(path("glimmerfetch.lst")), three_entries);
}

struct delete_case {
  const char* name;
  int rows;         // task rows loaded
  int selected;     // row to delete; 0: none is current
  bool running;     // a task is under way
  bool confirmed;   // the answer to "Do you wish to continue ?"
  QStringList left; // titles left in the grid
  const char* message;
};

class DeleteFromList : public MainWindowTest, public testing::WithParamInterface<delete_case> {};

TEST_P(DeleteFromList, FollowsTheConfirmationAndTheRunningRule) {
  const delete_case& c = GetParam();
  std::string lines;
  for (int i = 1; i <= c.rows; ++i)
    lines += std::string(11, static_cast<char>('a' + i)) + "/T" + std::to_string(i) + "/done/1 Bytes\n";
  write_file(path("glimmerfetch.lst"), lines);
  start();
  select_row(std::max(c.selected, 1));
  if (c.selected == 0) grid().setCurrentIndex({});  // the button stays enabled, no row is current
  if (c.running) session().running_count.try_raise(running_limit);

  QString message;
  test::modal_script script;
  if (c.message != nullptr) {
    script.expect_message(&message);
  } else {
    script.then([&](QWidget* w) {
      auto* confirm = qobject_cast<TConfirmForm*>(w);
      ASSERT_NE(confirm, nullptr);
      EXPECT_EQ(confirm->windowTitle(), "Confirm");
      QTest::mouseClick(c.confirmed ? static_cast<QWidget*>(confirm->Yes) : confirm->No, Qt::LeftButton);
    });
  }
  QTest::mouseClick(main().DelDownloadBtn, Qt::LeftButton);
  if (c.message != nullptr) {
    EXPECT_EQ(message, c.message);
  }

  QStringList titles;
  for (int r = 1; r < main().grid_row_count(); ++r) titles << cell(r, 1);
  EXPECT_EQ(titles, c.left);
  if (c.running) session().running_count.lower();
  ASSERT_TRUE(main().close());
  const std::string saved = read_file(path("glimmerfetch.lst"));
  for (int i = 1; i <= c.rows; ++i) {
    const bool kept = c.left.contains(QString("T%1").arg(i));
    EXPECT_EQ(saved.find("/T" + std::to_string(i) + "/") != std::string::npos, kept) << "T" << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteFromList,
    testing::Values(
        delete_case{"WhileDownloading", 3, 2, true, true, {"T1", "T2", "T3"}, "Can't delete while downloading"},
        delete_case{"NotConfirmed", 3, 2, false, false, {"T1", "T2", "T3"}, nullptr},
        delete_case{"MiddleRow", 4, 2, false, true, {"T1", "T3", "T4"}, nullptr},
        delete_case{"OnlyRow", 1, 1, false, true, {""}, nullptr},
        delete_case{"NoRowSelected", 3, 0, false, true, {"T1", "T2", "T3"}, nullptr}),
    [](const auto& each) { return std::string(each.param.name); });

TEST_F(MainWindowTest, MenusAndButtonsFollowTheSelectedRowsState) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  EXPECT_FALSE(main().StopDownloadBtn->isEnabled());
  EXPECT_FALSE(main().DelDownloadBtn->isEnabled());

  // Row 1 transfers (its request is published), row 2 has ended, row 3 asks for its size.
  kv_handle fake{};
  kv_handle sizing{};
  ASSERT_TRUE(session().publish(0, &fake));
  ASSERT_TRUE(session().publish(2, &sizing));
  session().task_table.update(2, {"", "Grabing, stand by please...", "", "", ""});
  main().task_changed(2, task_phase::sizing, {"", "Grabing, stand by please...", "", "", ""}, {});

  struct expectation {
    int row;
    bool stop, del, open, again, stop_button;
  };
  const expectation cases[] = {
      {1, true, true, true, false, true},
      {2, false, true, true, true, false},
      {3, true, true, true, false, true},
  };
  for (const expectation& e : cases) {
    SCOPED_TRACE(e.row);
    select_row(e.row);
    EXPECT_EQ(main().StopDownloadBtn->isEnabled(), e.stop_button);
    EXPECT_TRUE(main().DelDownloadBtn->isEnabled());
    main().AdvStringGrid1MouseDown(QPoint(10, 10));
    main().PopupMenu2->hide();
    EXPECT_EQ(main().StopDown->isEnabled(), e.stop);
    EXPECT_EQ(main().DeleteFromList->isEnabled(), e.del);
    EXPECT_EQ(main().OpenTheFolder->isEnabled(), e.open);
    EXPECT_EQ(main().DownloadAgain->isEnabled(), e.again);
  }
  // Stop on the transferring row asks its transfer to end.
  select_row(1);
  main().StopDownClick();
  EXPECT_GT(fake.stop, 0);
  EXPECT_EQ(sizing.stop, 0);
  session().withdraw(0, &fake);
  session().withdraw(2, &sizing);
}

TEST_F(MainWindowTest, DownloadAgainOpensTheAddressDialogWithTheWatchPage) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  select_row(2);
  QString shown, caption;
  test::modal_script script;
  script.then([&](QWidget* w) {
    auto* down = qobject_cast<TDownForm*>(w);
    ASSERT_NE(down, nullptr);
    shown = down->YoutubeURL->toPlainText();
    caption = down->windowTitle();
    EXPECT_EQ(down->frameGeometry().topLeft(), main().frameGeometry().topLeft() + QPoint(100, 100));
    down->close();
  });
  QTest::mouseClick(main().ReDownloadBtn, Qt::LeftButton);
  EXPECT_EQ(shown, "http://www.youtube.com/watch?v=bbbbbbbbbbb");
  EXPECT_EQ(caption, "Add Youtube URL");
}

TEST_F(MainWindowTest, HelpWithoutAReadableFileSaysSoAndOpensNothing) {
  start();
  url_catcher desktop;
  const struct {
    const char* name;
    std::string content;  // nullopt-like: empty means no file at all
  } cases[] = {
      {"missing", ""},
      {"damaged", std::string("ITSF\x03\0\0\0", 8) + std::string(200, '\x7f')},
  };
  for (const auto& c : cases) {
    if (!c.content.empty()) write_file(path("gh.chm"), c.content);
    QString message;
    test::modal_script script;
    script.expect_message(&message);
    main().Help1->trigger();
    EXPECT_EQ(message, "Help file not found.") << c.name;
    EXPECT_EQ(main().help(), nullptr) << c.name;
    EXPECT_TRUE(desktop.opened.isEmpty()) << c.name;
  }
}

TEST_F(MainWindowTest, AboutOpensBesideTheWindowEachTimeItIsAsked) {
  start();
  main().move(40, 30);
  std::vector<QWidget*> shown;
  test::modal_script script;
  for (int i = 0; i < 2; ++i)
    script.then([&](QWidget* w) {
      ASSERT_NE(qobject_cast<TAboutForm*>(w), nullptr) << w->metaObject()->className();
      EXPECT_EQ(w->windowTitle(), "About");
      EXPECT_EQ(w->pos(), main().frameGeometry().topLeft() + QPoint(50, 100));
      shown.push_back(w);
      w->close();
    });
  main().About->trigger();
  QTest::qWait(50);  // lets the script see the box closed before the same box comes back
  main().About->trigger();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]) << "one about box, made once";
}

TEST_F(MainWindowTest, OpenFolderOpensTheConfiguredSaveFolder) {
  start();
  url_catcher desktop;
  main().OpenTheFolder->trigger();
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder)));
}

TEST_F(MainWindowTest, AWholeTaskRunsFromTheToolbarButtonToDone) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  write_config("100", service.origin());
  start();
  test::modal_script script;
  answer_new_task(script, "http://www.youtube.com/watch?v=sz000200000");
  QTest::mouseClick(main().NewDownloadBtn, Qt::LeftButton);
  ASSERT_TRUE(script.done());
  EXPECT_TRUE(QTest::qWaitFor([&] { return cell(1, 2) == "Done"; }, 30000)) << cell(1, 2).toStdString();
  // A task of this run shows the file it writes.
  const QString file = QString::fromStdString(path("Generated clip of 200000 bytes.webm"));
  EXPECT_EQ(row_texts(1), (QStringList{"1", file, "Done", "195.32 KB"}));
  EXPECT_EQ(std::filesystem::file_size(path("Generated clip of 200000 bytes.webm")), 200000u);
}

// A service that never answers: the user gives up at the busy indicator and the attempt ends there,
// with no message and no format selection.
TEST_F(MainWindowTest, GivingUpOnASilentServiceEndsTheAttemptQuietly) {
  loopback::server silent([](const loopback::request&, loopback::connection& conn) { conn.hold(); });
  ASSERT_TRUE(silent.listening());
  write_config("100", silent.origin());
  start();
  QString busy;
  test::modal_script script;
  script
      .then([](QWidget* w) {
        auto* down = qobject_cast<TDownForm*>(w);
        ASSERT_NE(down, nullptr);
        down->YoutubeURL->setPlainText("aaaaaaaaaaa");
        QTest::mouseClick(down->OK, Qt::LeftButton);
      })
      .then([&](QWidget* w) {
        auto* indicator = qobject_cast<QProgressDialog*>(w);
        ASSERT_NE(indicator, nullptr);
        busy = indicator->labelText();
        QTest::mouseClick(indicator->findChild<QPushButton*>(), Qt::LeftButton);
      });
  QTest::mouseClick(main().NewDownloadBtn, Qt::LeftButton);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(busy, "Retrieving video information...");
  EXPECT_EQ(script.unscripted, 0);
  EXPECT_EQ(session().running_count.value(), 0);
  EXPECT_EQ(row_texts(1), (QStringList{"", "", "", ""}));
}

// The search command: keywords to the picker, a picked line to the Add-URL dialog with its watch page.
TEST_F(MainWindowTest, APickedSearchResultGoesToTheAddressDialog) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  write_config("100", service.origin());
  start();
  QStringList captions;
  QString offered;
  QPoint search_at;
  test::modal_script script;
  script
      .then([&](QWidget* w) {
        auto* search = qobject_cast<TSearchForm*>(w);
        ASSERT_NE(search, nullptr);
        search_at = search->frameGeometry().topLeft();
        search->SearchText->setText("generated clip");
        QTest::mouseClick(search->Go, Qt::LeftButton);
      })
      .then([&](QWidget* w) {
        auto* pick = qobject_cast<TPickDownloadForm*>(w);
        ASSERT_NE(pick, nullptr);
        for (const QLabel* line : pick->lines()) captions << line->text();
        ASSERT_GE(pick->lines().size(), 2u);
        QTest::mouseClick(pick->lines()[1], Qt::LeftButton);
      })
      .then([&](QWidget* w) {
        auto* down = qobject_cast<TDownForm*>(w);
        ASSERT_NE(down, nullptr);
        offered = down->YoutubeURL->toPlainText();
        down->close();
      });
  main().SearchVideo->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(search_at, main().frameGeometry().topLeft() + QPoint(150, 100));
  EXPECT_EQ(captions, (QStringList{"1: Generated clip of 102400 bytes", "2: Generated clip of 1048576 bytes",
                                   "3: Generated clip of 3000000 bytes"}));
  EXPECT_EQ(offered, "http://www.youtube.com/watch?v=sz001048576");
}

// A link dropped onto the window opens the Add-URL dialog with that address, as "Download this again".
TEST_F(MainWindowTest, ADroppedLinkOpensTheAddressDialogWithIt) {
  start();
  QString offered;
  test::modal_script script;
  script.then([&](QWidget* w) {
    auto* down = qobject_cast<TDownForm*>(w);
    ASSERT_NE(down, nullptr);
    offered = down->YoutubeURL->toPlainText();
    down->close();
  });
  QMimeData link;
  link.setUrls({QUrl("http://www.youtube.com/watch?v=ccccccccccc")});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&main(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&main(), &drop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return script.done() && !offered.isEmpty(); }, 10000));
  EXPECT_EQ(offered, "http://www.youtube.com/watch?v=ccccccccccc");
}


// A task's events reach its row however the rows above it have moved, and a running row tells its
// figures in its tooltips and in the status cell's description; once it has ended, only its texts.
TEST_F(MainWindowTest, TaskEventsFindTheirRowAndShowTheFigures) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  select_row(1);
  test::modal_script script;
  script.then([](QWidget* w) {
    auto* confirm = qobject_cast<TConfirmForm*>(w);
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->Yes, Qt::LeftButton);
  });
  main().DeleteFromListClick();
  ASSERT_EQ(cell(1, 0), "2");

  // Task 2 (SN "3") now sits in row 2.
  constexpr std::int64_t mb = 1024 * 1024;
  const detail_thing running{"3", "/videos/Third.webm", "27 %", "45.0 MB", "ccccccccccc"};
  session().task_table.update(2, running);
  main().task_changed(2, task_phase::transferring, running, {27, 12 * mb + 314573, 45 * mb, 2 * mb + 104858});
  const QString progress = "12.3 MB of 45.0 MB, 2.1 MB/s, 0:16 left";
  EXPECT_EQ(row_texts(2), (QStringList{"3", "/videos/Third.webm", "27 %", "45.0 MB"}));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(at(2, c).data(Qt::ToolTipRole).toString(), progress) << c;
  EXPECT_EQ(at(2, 2).data(Qt::AccessibleDescriptionRole).toString(), progress);
  EXPECT_EQ(at(2, 2).data(task_model::percent_role).toInt(), 27);
  EXPECT_EQ(at(2, 2).data(task_model::done_role).toLongLong(), 12 * mb + 314573);
  EXPECT_EQ(at(2, 2).data(task_model::total_role).toLongLong(), 45 * mb);
  EXPECT_EQ(at(2, 2).data(task_model::speed_role).toLongLong(), 2 * mb + 104858);
  EXPECT_EQ(at(2, 2).data(task_model::seconds_left_role).toLongLong(), 16);
  EXPECT_FALSE(at(1, 2).data(task_model::percent_role).isValid());  // the ended row beside it

  detail_thing ended = running;
  ended.status = "Done";
  session().task_table.update(2, ended);
  main().set_end_notice(nullptr);
  main().task_ended(2, task_outcome::done, ended);
  EXPECT_EQ(cell(2, 2), "Done");
  EXPECT_FALSE(at(2, 2).data(task_model::percent_role).isValid());
  EXPECT_EQ(at(2, 1).data(Qt::ToolTipRole).toString(), "/videos/Third.webm");
  EXPECT_FALSE(at(2, 2).data(Qt::ToolTipRole).isValid());
  EXPECT_EQ(at(2, 2).data(Qt::AccessibleTextRole).toString(), "Done");
}

// The row menu keeps its four items first; Resume follows them and is there only for a broken-off
// download whose partial file is still there.
TEST_F(MainWindowTest, ResumeIsOfferedForABrokenOffRowWithItsPartialFile) {
  write_file(path("glimmerfetch.lst"), three_entries);
  // The second video broke off earlier: its partial file and record lie in the save folder.
  write_file(path("Second clip.webm.part"), "12345");
  ASSERT_TRUE(write_resume_record(path("Second clip.webm"), {"bbbbbbbbbbb", "video:webm , 640x360", 100}));
  start();

  QStringList items;
  for (QAction* item : main().PopupMenu2->actions()) items << item->text();
  EXPECT_EQ(items, (QStringList{"Stop download", "Delete from list", "Open folder", "Download this again",
                                "Resume", "Open file", "Show in folder"}));
  const struct {
    int row;
    bool resume;
  } cases[] = {{1, false}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    select_row(c.row);
    main().AdvStringGrid1MouseDown(QPoint(10, 10));
    main().PopupMenu2->hide();
    EXPECT_EQ(main().Resume->isEnabled(), c.resume) << c.row;
  }
  std::filesystem::remove(path("Second clip.webm.part"));
  select_row(2);
  EXPECT_FALSE(main().Resume->isEnabled());
}

// A task waiting in line can be stopped, and deleted without a question, while another runs.
TEST_F(MainWindowTest, AQueuedRowShowsQueuedAndGoesWithoutAQuestion) {
  start();
  settings_.set_queue_downloads(true);
  settings_.set_max_downloads(1);
  ASSERT_TRUE(session().running_count.try_raise(1));  // the one slot is taken
  download_request request;
  request.video.video_id = "ddddddddddd";
  request.video.formats.push_back({"http://127.0.0.1:9/stream", "video/webm", "", "640x360"});
  request.stream = 0;
  request.folder = folder;
  request.file_name = "queued.webm";
  const auto id = session().start_download(request, false);
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return main().grid_row_count() == 2 && cell(1, 2) == "Queued"; }, 5000));
  EXPECT_EQ(at(1, 2).data(task_model::phase_role).toInt(), static_cast<int>(task_phase::queued));

  select_row(1);
  EXPECT_TRUE(main().StopDownloadBtn->isEnabled());
  EXPECT_FALSE(main().DownloadAgain->isEnabled());
  main().DeleteFromListClick();  // no confirmation, no "Can't delete while downloading"
  EXPECT_EQ(row_texts(1), (QStringList{"", "", "", ""}));
  EXPECT_FALSE(session().is_active(*id));
  EXPECT_FALSE(session().download_list.find("ddddddddddd").has_value());
  session().running_count.lower();
}

// Stop follows the selected task's state: it goes grey when that task ends, without a click.
TEST_F(MainWindowTest, StopTurnsOffWhenTheSelectedTaskEnds) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  kv_handle fake{};
  ASSERT_TRUE(session().publish(1, &fake));
  main().task_changed(1, task_phase::transferring, *session().task_table.record(1), {});
  select_row(2);
  EXPECT_TRUE(main().StopDownloadBtn->isEnabled());

  session().withdraw(1, &fake);  // the transfer withdraws its handle before the task ends
  session().set_phase(1, task_phase::ended);
  main().set_end_notice(nullptr);
  main().task_ended(1, task_outcome::failed, *session().task_table.record(1));
  EXPECT_FALSE(main().StopDownloadBtn->isEnabled());
}

TEST_F(MainWindowTest, TheSnColumnWidensToTheLargestTaskNumber) {
  start();
  const int narrow = grid().columnWidth(0);
  main().close();
  windows_.reset();

  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "v" + std::to_string(1000000000 + i) + "/T/done/1 Bytes\n";
  write_file(path("glimmerfetch.lst"), lines);
  write_config("10000");
  start();
  ASSERT_EQ(cell(10000, 0), "10000");
  const QFontMetrics metrics(grid().font());
  const int sn = grid().columnWidth(0);
  EXPECT_EQ(narrow, 30);
  EXPECT_GT(sn, metrics.horizontalAdvance("10000") + 6);  // room for the cell's margins
  // The columns still fit beside the scroll bar: the title gave up what SN took.
  int sum = 0;
  for (int col = 0; col < 4; ++col) sum += grid().columnWidth(col);
  EXPECT_LE(sum + grid().verticalScrollBar()->sizeHint().width(), grid().width());
}

// An empty grid measures nothing; once rows show, every status and size text fits its column.
TEST_F(MainWindowTest, StatusAndSizeColumnsFitTheirLongestTextsOnceTasksShow) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  const QFontMetrics metrics(grid().font());
  for (const char* text : {"Time out", "Done", "Fail", "Queued", "Retry"})
    EXPECT_GE(grid().columnWidth(2), metrics.horizontalAdvance(text) + 6) << text;
  EXPECT_GE(grid().columnWidth(3), metrics.horizontalAdvance("2047.99 MB") + 6);
}

// A task ending while the window is in the background is told to the desktop, unless the user stopped
// it; in the foreground the row says enough.
TEST_F(MainWindowTest, ATaskEndingInTheBackgroundIsToldToTheDesktop) {
  write_file(path("glimmerfetch.lst"), three_entries);
  start();
  QStringList told;
  main().set_end_notice([&](const QString& title, task_outcome outcome) {
    told << title + ": " + QString::number(static_cast<int>(outcome));
  });
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  for (const task_outcome outcome :
       {task_outcome::done, task_outcome::failed, task_outcome::timed_out, task_outcome::stopped})
    main().task_ended(0, outcome, *session().task_table.record(0));
  EXPECT_EQ(told, (QStringList{"First clip: 0", "First clip: 1", "First clip: 2"}));

  main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
  told.clear();
  main().task_ended(0, task_outcome::done, *session().task_table.record(0));
  EXPECT_TRUE(told.isEmpty());
}

// A second task on the file a running task writes is refused with a message naming the file, and no
// row is added.
TEST_F(MainWindowTest, ASecondTaskOnAFileInUseIsRefused) {
  standin::running_service service;
  ASSERT_TRUE(service.listening());
  write_config("100", service.origin());
  start();
  auto add = [&](QString* message) {
    test::modal_script script;
    answer_new_task(script, "http://www.youtube.com/watch?v=stall500000");
    if (message != nullptr) script.expect_message(message);
    QTest::mouseClick(main().NewDownloadBtn, Qt::LeftButton);
    EXPECT_TRUE(script.done());
  };
  add(nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session().phase_of(0) == task_phase::transferring; }, 10000));
  QString message;
  add(&message);
  EXPECT_EQ(message, "\"" + QString::fromStdString(path("Generated clip of 500000 bytes.webm")) +
                         "\" is being downloaded by another task.");
  EXPECT_EQ(main().grid_row_count(), 2);
  EXPECT_EQ(session().running_count.value(), 1);
}

}  // namespace
}  // namespace gf::ui
