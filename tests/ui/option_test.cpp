// The options dialog through its real widgets: loading at construction, deriving the runtime settings
// from the map on every showing, the folder box and browser with the folder macros, and Apply writing
// the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/desktop.h"
#include "glimmerfetch/ui/Option.h"
#include "tests/support/environment.h"

extern char** environ;

namespace {

using gf::ui::TOptionForm;

class recording_desktop : public gf::desktop {
 public:
  void show_message(const std::string& text, const std::string& caption, gf::message_icon) override {
    messages.push_back(caption + ": " + text);
  }
  std::vector<std::string> messages;
};

// A start folder plus a home of its own: profile <folder>/home, documents and the temporary folder
// inside it (the usual layout), so the folder macros resolve to known paths.
class OptionForm : public gf::test::EnvironmentTest {
 protected:
  void SetUp() override {
    gf::test::EnvironmentTest::SetUp();
    home = path("home");
    documents = home + "/Documents";
    temp = home + "/tmp";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(temp);
    // Any spelling of "temp" would win over TMPDIR.
    std::vector<std::string> temp_names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string name = std::string(*entry).substr(0, std::string(*entry).find('='));
      if (strcasecmp(name.c_str(), "temp") == 0) temp_names.push_back(name);
    }
    for (const std::string& name : temp_names) set(name, nullptr);
    set("HOME", home);
    set("XDG_DOCUMENTS_DIR", documents);
    set("TMPDIR", temp);
  }
  std::string conf() const { return path(gf::config_file_name); }
  gf::config_map read_back() const {
    std::istringstream in(read_file(conf()));
    gf::config_map map;
    EXPECT_EQ(gf::read_config_file(in, map), gf::read_status::ok);
    return map;
  }
  static void show_active(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  static void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  std::string home, documents, temp;
  gf::runtime_settings settings;
  recording_desktop shell;
};

TEST_F(OptionForm, ControlsCarryTheirNamesAndCaptions) {
  write_file(conf(), "# nothing set\n");
  TOptionForm form(folder, settings, shell);
  EXPECT_EQ(form.windowTitle(), "Options");
  EXPECT_EQ(form.IsProxy->text(), "Use proxy (http proxy)");
  EXPECT_EQ(form.SaveFolderLabel->text(), "Store folder (DOCUMENTS, TEMP, USER are supported)");
  EXPECT_EQ(form.SaveFolderLabel->buddy(), form.SaveFolder);
  EXPECT_EQ(form.ListMaxLabel->text(), "Capacity for files list in window");
  EXPECT_EQ(form.ListMaxLabel->buddy(), form.ListMax);
  EXPECT_EQ(form.Label1->text(), "Logs out");
  EXPECT_EQ(form.YesLog->text(), "Yes");
  EXPECT_EQ(form.NoLog->text(), "No");
  EXPECT_EQ(form.Apply->text(), "Apply");
  EXPECT_FALSE(form.FolderChange->toolTip().isEmpty());
  EXPECT_FALSE(form.FolderChange->icon().isNull());
  for (QWidget* w : std::initializer_list<QWidget*>{form.Proxy, form.SaveFolder, form.ListMax, form.FolderChange})
    EXPECT_EQ(w->accessibleName(), w->objectName());
  for (const char* name : {"Panel1", "IsProxy", "Proxy", "SaveFolder", "FolderChange", "ListMax", "Panel2", "Label1",
                           "YesLog", "NoLog", "Apply"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(form.Panel1->pos(), QPoint(16, 16));
  // Every caption fits inside its control and the panel.
  for (QWidget* w : std::initializer_list<QWidget*>{form.IsProxy, form.SaveFolderLabel, form.ListMaxLabel,
                                                    form.Label1, form.YesLog, form.NoLog, form.Apply}) {
    EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->objectName().toStdString();
  }
  EXPECT_FALSE(form.ListMaxLabel->geometry().intersects(form.Panel2->geometry()));
  EXPECT_FALSE(form.YesLog->geometry().intersects(form.NoLog->geometry()));
}

TEST_F(OptionForm, ConstructionEndsTheProgramWithoutAReadableFile) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string message;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "GlimmerFetch: config file not exist."},
      {"malformed", "using_proxy = true\nproxy http://a:1\n", "GlimmerFetch: configuration file error."},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(conf());
    if (c.file) write_file(conf(), *c.file);
    shell.messages.clear();
    TOptionForm form(folder, settings, shell);
    EXPECT_EQ(shell.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_TRUE(form.load_result().end_process) << c.name;
    EXPECT_EQ(form.load_result().exit_code, 0) << c.name;
    EXPECT_FALSE(form.IsProxy->isChecked()) << c.name;
  }
}

// Each row is put into the map and the dialog shown again; a value the derivation does not recognise
// leaves its control as the row before left it.
TEST_F(OptionForm, EveryShowingDerivesTheControlsAndRuntimeSettingsFromTheMap) {
  write_file(conf(), "# only comments\n\n");
  TOptionForm form(folder, settings, shell);
  ASSERT_TRUE(shell.messages.empty());
  ASSERT_FALSE(form.load_result().end_process);

  struct Row {
    const char* name;
    std::map<std::string, std::string> values;
    bool proxy_on;
    QString proxy_box;
    std::string runtime_proxy;
    std::string folder_box;
    int macro;
    QString list_max;
    bool yes, no;
  };
  const Row rows[] = {
      {"a file with nothing set", {}, false, "127.0.0.1:8080", "", "", gf::macro_none, "", false, false},
      {"all recognised",
       {{"using_proxy", "true"},
        {"proxy", "http://10.0.0.1:3128"},
        {"save_folder", "DOCUMENTS/clips"},
        {"list_maximum", "25"},
        {"log_out", "true"}},
       true, "10.0.0.1:3128", "http://10.0.0.1:3128", documents + "/clips", gf::macro_documents, "25", true, false},
      {"unrecognised switches change nothing; a proxy without http:// leaves the box",
       {{"using_proxy", "TRUE"},
        {"proxy", "proxy.lan:80"},
        {"save_folder", "TEMP"},
        {"list_maximum", "abc"},
        {"log_out", "yes"}},
       true, "10.0.0.1:3128", "proxy.lan:80", temp, gf::macro_temp, "abc", true, false},
      {"off, and the box takes what follows the first http://",
       {{"using_proxy", "false"},
        {"proxy", "socks://x http://a:1"},
        {"save_folder", "/srv/v"},
        {"list_maximum", ""},
        {"log_out", "false"}},
       false, "a:1", "", "/srv/v", gf::macro_none, "", false, true},
      {"empty switches change nothing",
       {{"using_proxy", ""}, {"proxy", ""}, {"save_folder", "USER/v"}, {"list_maximum", "7"}, {"log_out", ""}},
       false, "a:1", "", home + "/v", gf::macro_user, "7", false, true},
  };
  for (const Row& r : rows) {
    for (const auto& [key, value] : r.values) form.settings_map()[key] = value;
    form.show();  // FormShow
    EXPECT_EQ(form.IsProxy->isChecked(), r.proxy_on) << r.name;
    EXPECT_EQ(form.Proxy->isEnabled(), r.proxy_on) << r.name;
    EXPECT_EQ(form.Proxy->text(), r.proxy_box) << r.name;
    EXPECT_EQ(settings.runtime_proxy(), r.runtime_proxy) << r.name;
    EXPECT_EQ(form.SaveFolder->text().toStdString(), r.folder_box) << r.name;
    EXPECT_EQ(settings.save_folder_path(), r.folder_box) << r.name;
    EXPECT_EQ(settings.save_folder_macro(), r.macro) << r.name;
    EXPECT_EQ(form.ListMax->text(), r.list_max) << r.name;
    EXPECT_EQ(form.YesLog->isChecked(), r.yes) << r.name;
    EXPECT_EQ(form.NoLog->isChecked(), r.no) << r.name;
    EXPECT_EQ(settings.log_enabled(), r.yes) << r.name;
    form.hide();
  }
}

TEST_F(OptionForm, ClickingUseProxyOnlyEnablesTheBox) {
  write_file(conf(), "using_proxy = false\nproxy = http://a:1\nlog_out = true\n");
  TOptionForm form(folder, settings, shell);
  show_active(form);
  ASSERT_FALSE(form.Proxy->isEnabled());
  QTest::mouseClick(form.IsProxy, Qt::LeftButton, {}, QPoint(5, form.IsProxy->height() / 2));
  EXPECT_TRUE(form.IsProxy->isChecked());
  EXPECT_TRUE(form.Proxy->isEnabled());
  EXPECT_EQ(settings.runtime_proxy(), "");
  EXPECT_EQ(form.settings_map()["using_proxy"], "false");
}

// Each row starts from the same file, sets the controls as a user would and presses Apply.
TEST_F(OptionForm, ApplyWritesTheControlsIntoTheFileAndCloses) {
  enum class log { yes, no, neither };
  struct Row {
    const char* name;
    bool proxy_on;
    QString proxy_box;
    QString folder_box;
    log choice;
    std::string proxy, runtime_proxy, save_folder, log_out;
  };
  const Row rows[] = {
      {"proxy, folder inside the profile, logging", true, "proxy.lan:3128", QString::fromStdString(home + "/videos"),
       log::yes, "http://proxy.lan:3128", "http://proxy.lan:3128", "USER/videos", "true"},
      {"a typed http:// gets a second one", true, "http://proxy.lan:3128",
       QString::fromStdString(temp + "/v"), log::no, "http://http://proxy.lan:3128",
       "http://http://proxy.lan:3128", "TEMP/v", "false"},
      {"the proxy on with an empty box", true, "", "/srv/videos", log::neither, "http://", "http://", "/srv/videos",
       "false"},
      {"the proxy off keeps the stored proxy", false, "ignored:1", QString::fromStdString(documents), log::neither,
       "http://old:8", "", "USER/Documents", "false"},
  };
  for (const Row& r : rows) {
    write_file(conf(), "using_proxy = false\nproxy = http://old:8\nsave_folder = /srv\nlist_maximum = 10\n");
    TOptionForm form(folder, settings, shell);
    show_active(form);
    ASSERT_FALSE(form.YesLog->isChecked() || form.NoLog->isChecked()) << r.name;
    if (r.proxy_on) form.IsProxy->click();
    if (form.Proxy->isEnabled()) retype(form.Proxy, r.proxy_box);
    retype(form.SaveFolder, r.folder_box);
    retype(form.ListMax, "40");  // leaving the folder box for this one runs SaveFolderExit
    if (r.choice == log::yes) form.YesLog->click();
    if (r.choice == log::no) form.NoLog->click();
    QTest::mouseClick(form.Apply, Qt::LeftButton);

    EXPECT_FALSE(form.isVisible()) << r.name;
    gf::config_map file = read_back();
    EXPECT_EQ(file["using_proxy"], r.proxy_on ? "true" : "false") << r.name;
    EXPECT_EQ(file["proxy"], r.proxy) << r.name;
    EXPECT_EQ(file["save_folder"], r.save_folder) << r.name;
    EXPECT_EQ(file["list_maximum"], "40") << r.name;
    EXPECT_EQ(file["log_out"], r.log_out) << r.name;
    EXPECT_EQ(settings.runtime_proxy(), r.runtime_proxy) << r.name;
    EXPECT_EQ(settings.save_folder_path(), r.folder_box.toStdString()) << r.name;
    EXPECT_EQ(settings.log_enabled(), r.choice == log::yes) << r.name;

    // The next start shows what was applied.
    gf::runtime_settings next_settings;
    TOptionForm next(folder, next_settings, shell);
    EXPECT_EQ(next.IsProxy->isChecked(), r.proxy_on) << r.name;
    EXPECT_EQ(next.SaveFolder->text(), r.folder_box) << r.name;
    EXPECT_EQ(next.ListMax->text(), "40") << r.name;
    EXPECT_EQ(next.YesLog->isChecked(), r.choice == log::yes) << r.name;
    EXPECT_EQ(next.NoLog->isChecked(), r.choice != log::yes) << r.name;
  }
  EXPECT_EQ(folder_names(), (std::vector<std::string>{gf::config_file_name, "home"}));
  EXPECT_TRUE(shell.messages.empty());
}

TEST_F(OptionForm, ApplyWritesTheTemplate) {
  write_file(conf(), "using_proxy = true\nproxy = http://a:1\nsave_folder = TEMP/x\nlist_maximum = 9\nlog_out = true\n"
                     "unknown = dropped\n");
  TOptionForm form(folder, settings, shell);
  form.show();
  form.Apply->click();
  EXPECT_EQ(read_file(conf()),
            "# GlimmerFetch configurate file. by Tallowmere 2011\r\n"
            "using_proxy = true\r\n"
            "# if using_proxy = false then proxy line will be ignored.\r\n"
            "proxy = http://a:1\r\n"
            "# we now support 3 system macro folders: DOCUMENTS , TEMP, and USER\r\n"
            "# the DOCUMENTS points to \"my documents\", TEMP points to user's temporary folder, USER points to "
            "windows USER profile\r\n"
            "save_folder = TEMP/x\r\n"
            "# the line of below is setting for capability of GlimmerFetch's list window.\r\n"
            "list_maximum = 9\r\n"
            "log_out = true\r\n");
}

TEST_F(OptionForm, ClosingWithoutApplyKeepsTheFileAndTheNextShowingRestoresTheControls) {
  const std::string bytes = "using_proxy = true\nproxy = http://a:1\nlist_maximum = 9\nlog_out = true\n";
  write_file(conf(), bytes);
  TOptionForm form(folder, settings, shell);
  show_active(form);
  form.IsProxy->click();
  retype(form.Proxy, "b:2");
  retype(form.ListMax, "99");
  form.NoLog->click();
  form.close();
  EXPECT_EQ(read_file(conf()), bytes);

  form.show();
  EXPECT_TRUE(form.IsProxy->isChecked());
  EXPECT_EQ(form.Proxy->text(), "a:1");
  EXPECT_EQ(form.ListMax->text(), "9");
  EXPECT_TRUE(form.YesLog->isChecked());
  EXPECT_EQ(settings.runtime_proxy(), "http://a:1");
}

TEST_F(OptionForm, LeavingTheFolderBoxTakesATypedMacroAtOnce) {
  write_file(conf(), "save_folder = DOCUMENTS/clips\nlog_out = true\n");
  TOptionForm form(folder, settings, shell);
  show_active(form);

  // Passing through the box leaves the macro form alone.
  form.SaveFolder->setFocus();
  form.ListMax->setFocus();
  EXPECT_EQ(form.settings_map()["save_folder"], "DOCUMENTS/clips");
  EXPECT_EQ(form.SaveFolder->text().toStdString(), documents + "/clips");

  struct Step {
    const char* typed;
    std::string box;
    int macro;
  };
  const Step steps[] = {
      {"TEMP/sub", temp + "/sub", gf::macro_temp},
      {"/srv/plain", "/srv/plain", gf::macro_none},
      {"USER", home, gf::macro_user},
      {"TEMP/sub", temp + "/sub", gf::macro_temp},
  };
  for (const Step& s : steps) {
    retype(form.SaveFolder, s.typed);
    form.ListMax->setFocus();
    EXPECT_EQ(form.settings_map()["save_folder"], s.typed);
    EXPECT_EQ(form.SaveFolder->text().toStdString(), s.box) << s.typed;
    EXPECT_EQ(settings.save_folder_path(), s.box) << s.typed;
    EXPECT_EQ(settings.save_folder_macro(), s.macro) << s.typed;
  }
  // Another window taking the focus is no leaving of the box.
  retype(form.SaveFolder, "/not/yet");
  QWidget other;
  show_active(other);
  EXPECT_EQ(form.settings_map()["save_folder"], "TEMP/sub");
  other.hide();
  show_active(form);
  retype(form.SaveFolder, "TEMP/sub");

  QTest::mouseClick(form.Apply, Qt::LeftButton);
  EXPECT_EQ(read_back()["save_folder"], "TEMP/sub");
}

TEST_F(OptionForm, TheFolderBrowserFillsTheBoxAndStoresTheMacroForm) {
  write_file(conf(), "save_folder = /srv\n");
  TOptionForm form(folder, settings, shell);
  std::vector<QString> titles;
  QString answer;
  form.browse_folder = [&](QWidget* owner, const QString& title) {
    EXPECT_EQ(owner, &form);
    titles.push_back(title);
    return answer;
  };
  show_active(form);

  QTest::mouseClick(form.FolderChange, Qt::LeftButton);  // cancelled
  EXPECT_EQ(form.SaveFolder->text(), "/srv");
  EXPECT_EQ(form.settings_map()["save_folder"], "/srv");

  answer = QString::fromStdString(documents + "/clips");
  QTest::mouseClick(form.FolderChange, Qt::LeftButton);
  EXPECT_EQ(form.SaveFolder->text(), answer);
  EXPECT_EQ(form.settings_map()["save_folder"], "USER/Documents/clips");
  EXPECT_EQ(titles, (std::vector<QString>{"Select folder to store videos", "Select folder to store videos"}));

  form.Apply->click();
  EXPECT_EQ(read_back()["save_folder"], "USER/Documents/clips");
  EXPECT_EQ(settings.save_folder_path(), documents + "/clips");
}

}  // namespace
