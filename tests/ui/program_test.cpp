// The program's start-up: the settings loaded without the options dialog, which is made when first
// opened and edits the same settings the main window reads; the end on an unreadable configuration; and
// the clearing of what killed saves left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "glimmerfetch/ui/Option.h"
#include "glimmerfetch/ui/program.h"
#include "tests/ui/modal_script.h"
#include "tests/ui/program_fixture.h"

namespace gf::ui {
namespace {

using ProgramStartTest = test::ProgramTest;

TEST_F(ProgramStartTest, SettingsAreReadWithoutMakingTheOptionsDialog) {
  write_file(path("GlimmerFetch.conf"),
             "save_folder = " + folder + "\r\nlist_maximum = 2\r\nlog_out = true\r\n# added settings\r\n" +
                 "max_downloads = 5\r\nqueue_downloads = true\r\nretry_times = 2\r\nconnections = 4\r\n");
  write_file(path("glimmerfetch.lst"), "aaaaaaaaaaa/One/done/1 KB\nbbbbbbbbbbb/Two/done/2 KB\n");
  program_windows& w = open_windows();
  EXPECT_EQ(w.main.findChild<TOptionForm*>(), nullptr);
  EXPECT_EQ(w.settings_map["list_maximum"], "2");
  EXPECT_EQ(settings_.save_folder_path(), folder);
  EXPECT_TRUE(settings_.log_enabled());
  EXPECT_EQ(settings_.max_downloads(), 5);
  EXPECT_TRUE(settings_.queue_downloads());
  EXPECT_EQ(settings_.retry_times(), 2);
  EXPECT_EQ(settings_.connections(), 4);

  // Opened from the window, the dialog shows the loaded settings; what it applies, the window reads.
  test::modal_script script;
  script.then([](QWidget* modal) {
    auto* options = qobject_cast<TOptionForm*>(modal);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->ListMax->text(), "2");
    EXPECT_EQ(options->MaxDownloads->value(), 5);
    options->ListMax->setText("1");
    QTest::mouseClick(options->Apply, Qt::LeftButton);
  });
  w.main.OptionsClick();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(&w.option(), w.main.findChild<TOptionForm*>()) << "made once";
  ASSERT_TRUE(w.main.close());
  EXPECT_EQ(read_file(path("glimmerfetch.lst")), "bbbbbbbbbbb/Two/done/2 KB\n");
}

TEST_F(ProgramStartTest, AnUnreadableConfigurationEndsTheStartWithItsMessage) {
  const struct {
    const char* name;
    const char* file;  // nullptr: none
    QString message;
  } cases[] = {
      {"missing", nullptr, "config file not exist."},
      {"malformed", "using_proxy = true\r\nproxy http://a:1\r\n", "configuration file error."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path("GlimmerFetch.conf"));
    if (c.file != nullptr) write_file(path("GlimmerFetch.conf"), c.file);
    QString message;
    test::modal_script script;
    script.expect_message(&message);
    task_session session(settings_, folder);
    program_windows w(session, settings_);
    EXPECT_TRUE(w.load_result().end_process) << c.name;
    EXPECT_EQ(w.load_result().exit_code, 0) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_TRUE(script.done()) << c.name;
  }
}

// A save killed midway leaves its temporary file beside the list; the next start clears it, whatever
// process number it names, and keeps the list.
TEST_F(ProgramStartTest, StartUpClearsWhatKilledSavesLeft) {
  const std::string list = "aaaaaaaaaaa/One/done/1 KB\n";
  write_file(path("glimmerfetch.lst"), list);
  const std::string own = std::to_string(::getpid());
  const std::vector<std::string> left = {"glimmerfetch.lst.tmp-" + own + "-0", "glimmerfetch.lst.tmp-1-7",
                                         "GlimmerFetch.conf.tmp-" + own + "-2", "glimmerfetch.lst.old"};
  for (const std::string& name : left) write_file(path(name), "partial");
  open_windows();
  EXPECT_EQ(folder_names(),
            (std::vector<std::string>{"GlimmerFetch.conf", "glimmerfetch.lst", "glimmerfetch.lst.old"}));
  EXPECT_EQ(read_file(path("glimmerfetch.lst")), list);
}

}  // namespace
}  // namespace gf::ui
