// The options dialog through its real widgets, made over settings loaded as at start-up: deriving the
// controls and runtime settings from the map on every showing, the folder box and browser with the folder
// macros, the added settings, and Apply writing the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/desktop.h"
#include "glimmerfetch/ui/Option.h"
#include "tests/support/environment.h"

// Declared here so SetUp can walk every environment entry by name, including names whose letter
// case is not known in advance.
extern char** environ;

namespace {

using gf::ui::TOptionForm;

// Collects each message the loading code or the dialog would show the user, as "caption: text", so
// a test can assert that none came up.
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
  // Builds home with Documents and tmp inside it and points HOME, XDG_DOCUMENTS_DIR and TMPDIR at
  // them. DOCUMENTS, TEMP and USER then resolve to paths the test rows can spell out in full.
  void SetUp() override {
    gf::test::EnvironmentTest::SetUp();
    home = path("home");
    documents = home + "/Documents";
    temp = home + "/tmp";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(temp);
    // Any spelling of "temp" would win over TMPDIR.
    std::vector<std::string> temp_names;
    // Matching names are gathered first and only unset after the walk, because unsetting a
    // variable changes the environ array this loop is reading.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // The name is everything before the first '='. An entry with no '=' yields the whole entry,
      // since find returns npos and substr then takes the rest of the string.
      const std::string name = std::string(*entry).substr(0, std::string(*entry).find('='));
      // strcasecmp makes "temp", "TEMP", "Temp" and every other mix of case match alike.
      if (strcasecmp(name.c_str(), "temp") == 0) temp_names.push_back(name);
    }
    for (const std::string& name : temp_names) set(name, nullptr);
    set("HOME", home);
    set("XDG_DOCUMENTS_DIR", documents);
    set("TMPDIR", temp);
  }
  // The settings file sits directly in the test's start folder, under the name the program itself
  // uses.
  std::string conf() const { return path(gf::config_file_name); }
  // Parses the written file with the program's own reader. A status other than ok is recorded as a
  // test failure, but the map read so far is still returned.
  gf::config_map read_back() const {
    std::istringstream in(read_file(conf()));
    gf::config_map map;
    EXPECT_EQ(gf::read_config_file(in, map), gf::read_status::ok);
    return map;
  }
  // The start-up load into a map, which the dialog is then made over.
  gf::config_map& loaded(gf::config_map& into_map, gf::runtime_settings& into) {
    // Loading must not ask the process to end. The map is returned by reference so the call can be
    // passed straight into the TOptionForm constructor.
    EXPECT_FALSE(gf::load_config(folder, into_map, into, shell).end_process);
    return into_map;
  }
  // The default pair is the fixture's own map and runtime settings, which the tests later read as
  // the program's live state.
  gf::config_map& loaded() { return loaded(settings_map, settings); }
  // Focus changes, such as leaving the folder box, are driven through an active window. This waits
  // for activation and fails the test if it never comes.
  static void show_active(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Replaces the whole text with real key events (select all, Delete, then type), so the line
  // edit's editing and focus signals run as they would for a user.
  static void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  std::string home, documents, temp;
  gf::config_map settings_map;
  gf::runtime_settings settings;
  recording_desktop shell;
};

// Checks captions, label buddies, accessible names matching object names, that every named child
// can be found by name, and the layout geometry.
TEST_F(OptionForm, ControlsCarryTheirNamesAndCaptions) {
  write_file(conf(), "# nothing set\n");
  TOptionForm form(folder, loaded(), settings);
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
  for (QWidget* w :
       std::initializer_list<QWidget*>{form.Proxy, form.SaveFolder, form.ListMax, form.FolderChange})
    EXPECT_EQ(w->accessibleName(), w->objectName());
  for (const char* name :
       {"Panel1", "IsProxy", "Proxy", "SaveFolder", "FolderChange", "ListMax", "Panel2", "Label1", "YesLog",
        "NoLog", "Apply", "MaxDownloads", "QueueDownloads", "RetryTimes", "Connections"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  // Panel1 sits 16 pixels in from the form's top-left corner.
  EXPECT_EQ(form.Panel1->pos(), QPoint(16, 16));
  EXPECT_EQ(form.QueueDownloads->text(), "Queue further downloads");
  // Every caption and number fits inside its control, every control inside the panel, and no two
  // controls overlap.
  const std::initializer_list<QWidget*> captioned = {
      form.IsProxy,           form.SaveFolderLabel, form.ListMaxLabel,    form.YesLog,     form.NoLog,
      form.MaxDownloadsLabel, form.MaxDownloads,    form.QueueDownloads,  form.RetryTimesLabel,
      form.RetryTimes,        form.ConnectionsLabel, form.Connections};
  // A width below the size hint would clip the caption or the number shown.
  for (QWidget* w : captioned) EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
  const std::initializer_list<QWidget*> placed = {
      form.IsProxy,      form.Proxy,          form.SaveFolderLabel, form.SaveFolder, form.FolderChange,
      form.ListMaxLabel, form.ListMax,        form.YesLog,          form.NoLog,      form.MaxDownloadsLabel,
      form.MaxDownloads, form.QueueDownloads, form.RetryTimesLabel, form.RetryTimes, form.ConnectionsLabel,
      form.Connections};
  // Geometry is relative to the parent widget, so each control is compared with Panel1's own
  // rect(). The pairwise loop checks all 16 widgets against each other, which is 240 ordered
  // pairs.
  for (QWidget* w : placed) {
    EXPECT_TRUE(form.Panel1->rect().contains(w->geometry())) << w->objectName().toStdString();
    for (QWidget* other : placed) {
      if (other == w) continue;
      EXPECT_FALSE(w->geometry().intersects(other->geometry()))
          << w->objectName().toStdString() << " and " << other->objectName().toStdString();
    }
  }
  // Label1 and Apply lie outside Panel1, so their fit is checked on its own and Apply is checked
  // against the form.
  for (QWidget* w : std::initializer_list<QWidget*>{form.Label1, form.Apply})
    EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
  EXPECT_TRUE(form.rect().contains(form.Apply->geometry()));
  EXPECT_FALSE(form.Panel1->geometry().intersects(form.Apply->geometry()));
  // The list capacity caption must not reach into the logging panel below it.
  EXPECT_FALSE(form.ListMaxLabel->geometry().intersects(form.Panel2->geometry()));
}

// A screen reader names each number box by the caption before it.
TEST_F(OptionForm, NumberBoxesAreNamedByTheirCaptions) {
  write_file(conf(), "# nothing set\n");
  TOptionForm form(folder, loaded(), settings);
  const struct {
    QLabel* caption;
    QSpinBox* box;
    const char* text;
    int minimum, maximum;
  } boxes[] = {
      {form.MaxDownloadsLabel, form.MaxDownloads, "Downloads at once:", 1, 10},
      {form.RetryTimesLabel, form.RetryTimes, "Retries after a break:", 0, 10},
      {form.ConnectionsLabel, form.Connections, "Connections per download:", 1, 16},
  };
  // Each box is checked four ways: its caption text, its buddy link, the accessible Name a screen
  // reader would announce, and its allowed range.
  for (const auto& b : boxes) {
    EXPECT_EQ(b.caption->text(), b.text);
    EXPECT_EQ(b.caption->buddy(), b.box) << b.text;
    // The accessible interface is how assistive tools read the box. A null here means the box
    // cannot be named at all, so the row stops.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(b.box);
    ASSERT_NE(reader, nullptr) << b.text;
    EXPECT_EQ(reader->text(QAccessible::Name), b.text);
    EXPECT_EQ(b.box->minimum(), b.minimum) << b.text;
    EXPECT_EQ(b.box->maximum(), b.maximum) << b.text;
  }
}

// The added settings show what the program reads from the map, at every showing; a value it cannot read
// shows, and counts, as the default.
TEST_F(OptionForm, AddedSettingsShowAsTheProgramReadsThem) {
  write_file(conf(), "log_out = true\n");
  TOptionForm form(folder, loaded(), settings);
  struct Row {
    const char* name;
    std::map<std::string, std::string> values;
    int max_downloads;
    bool queue;
    int retries, connections;
  };
  // Rows add to the same map in order, so "absent" only works as the first row. In the unreadable
  // row, 0 is below 1, "yes" is not "true", "2.5" is not an integer and 17 is above 16. All four
  // therefore fall back to 3, false, 0 and 1.
  const Row rows[] = {
      {"absent", {}, 3, false, 0, 1},
      {"all set",
       {{"max_downloads", "10"}, {"queue_downloads", "true"}, {"retry_times", "4"}, {"connections", "16"}},
       10, true, 4, 16},
      {"unreadable values read as the defaults",
       {{"max_downloads", "0"}, {"queue_downloads", "yes"}, {"retry_times", "2.5"}, {"connections", "17"}},
       3, false, 0, 1},
      {"the lowest values",
       {{"max_downloads", "1"}, {"queue_downloads", "false"}, {"retry_times", "0"}, {"connections", "1"}},
       1, false, 0, 1},
  };
  // Every show() derives both the controls and the runtime settings from the map. hide() makes the
  // next show() run that derivation again.
  for (const Row& r : rows) {
    for (const auto& [key, value] : r.values) form.settings_map()[key] = value;
    form.show();
    EXPECT_EQ(form.MaxDownloads->value(), r.max_downloads) << r.name;
    EXPECT_EQ(form.QueueDownloads->isChecked(), r.queue) << r.name;
    EXPECT_EQ(form.RetryTimes->value(), r.retries) << r.name;
    EXPECT_EQ(form.Connections->value(), r.connections) << r.name;
    // settings is the very object the dialog was built with, so these checks prove that show()
    // updates the runtime side as well as the controls.
    EXPECT_EQ(settings.max_downloads(), r.max_downloads) << r.name;
    EXPECT_EQ(settings.queue_downloads(), r.queue) << r.name;
    EXPECT_EQ(settings.retry_times(), r.retries) << r.name;
    EXPECT_EQ(settings.connections(), r.connections) << r.name;
    form.hide();
  }
}

// Apply writes what the controls hold, the runtime settings follow at once, and the dialog then tells
// its listeners; closing without Apply changes and tells nothing.
TEST_F(OptionForm, ApplyWritesTheAddedSettingsAndThenTellsThatTheyApply) {
  write_file(conf(), "max_downloads = 3\nlog_out = false\n");
  TOptionForm form(folder, loaded(), settings);
  int applied = 0;
  int limit_when_told = 0;
  // Records the limit at the moment the signal fires, to prove the runtime settings change before
  // listeners are told.
  QObject::connect(&form, &TOptionForm::settings_applied, [&] {
    ++applied;
    limit_when_told = settings.max_downloads();
  });

  show_active(form);
  // First round: a changed value followed by close() must leave the signal silent, the runtime at
  // 3 and the file at "3".
  form.MaxDownloads->setValue(5);
  form.close();
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(settings.max_downloads(), 3);
  EXPECT_EQ(read_back()["max_downloads"], "3");

  show_active(form);
  // Showing again rederives the controls from the map, so the unapplied 5 is gone.
  EXPECT_EQ(form.MaxDownloads->value(), 3) << "the map's value comes back";
  // Typed as a user would: the box takes the text when the focus leaves it for Apply.
  form.MaxDownloads->setFocus();
  form.MaxDownloads->selectAll();
  // The typed "7" replaces the selected text.
  QTest::keyClicks(form.MaxDownloads, "7");
  form.QueueDownloads->click();
  form.RetryTimes->setValue(10);
  // One press of Up steps Connections from its default of 1 to 2, which is why the file and
  // runtime expect 2.
  QTest::keyClick(form.Connections, Qt::Key_Up);
  // Apply hides the dialog, writes the file, updates the runtime settings and only then emits
  // settings_applied.
  QTest::mouseClick(form.Apply, Qt::LeftButton);

  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(limit_when_told, 7) << "told after the runtime settings changed";
  gf::config_map file = read_back();
  EXPECT_EQ(file["max_downloads"], "7");
  EXPECT_EQ(file["queue_downloads"], "true");
  EXPECT_EQ(file["retry_times"], "10");
  EXPECT_EQ(file["connections"], "2");
  EXPECT_EQ(settings.max_downloads(), 7);
  EXPECT_TRUE(settings.queue_downloads());
  EXPECT_EQ(settings.retry_times(), 10);
  EXPECT_EQ(settings.connections(), 2);
}

// Each row is put into the map and the dialog shown again; a value the derivation does not recognise
// leaves its control as the row before left it.
TEST_F(OptionForm, EveryShowingDerivesTheControlsAndRuntimeSettingsFromTheMap) {
  // A file holding only comments and blank lines must load without showing the user any message.
  write_file(conf(), "# only comments\n\n");
  TOptionForm form(folder, loaded(), settings);
  ASSERT_TRUE(shell.messages.empty());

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
  // Each row writes into the dialog's own map, then show() rederives everything from it.
  for (const Row& r : rows) {
    for (const auto& [key, value] : r.values) form.settings_map()[key] = value;
    form.show();  // FormShow
    EXPECT_EQ(form.IsProxy->isChecked(), r.proxy_on) << r.name;
    EXPECT_EQ(form.Proxy->isEnabled(), r.proxy_on) << r.name;
    EXPECT_EQ(form.Proxy->text(), r.proxy_box) << r.name;
    // The runtime proxy stays empty whenever the switch is off, whatever the proxy key holds.
    EXPECT_EQ(settings.runtime_proxy(), r.runtime_proxy) << r.name;
    EXPECT_EQ(form.SaveFolder->text().toStdString(), r.folder_box) << r.name;
    // The runtime path is the expanded folder shown in the box. The macro value records which
    // macro, if any, it came from.
    EXPECT_EQ(settings.save_folder_path(), r.folder_box) << r.name;
    EXPECT_EQ(settings.save_folder_macro(), r.macro) << r.name;
    EXPECT_EQ(form.ListMax->text(), r.list_max) << r.name;
    EXPECT_EQ(form.YesLog->isChecked(), r.yes) << r.name;
    EXPECT_EQ(form.NoLog->isChecked(), r.no) << r.name;
    EXPECT_EQ(settings.log_enabled(), r.yes) << r.name;
    form.hide();
  }
}

// Clicking the switch only enables the box: it changes neither the runtime proxy nor the map until
// Apply.
TEST_F(OptionForm, ClickingUseProxyOnlyEnablesTheBox) {
  write_file(conf(), "using_proxy = false\nproxy = http://a:1\nlog_out = true\n");
  TOptionForm form(folder, loaded(), settings);
  show_active(form);
  ASSERT_FALSE(form.Proxy->isEnabled());
  // The click lands 5 pixels from the left edge at mid-height instead of the widget's centre.
  QTest::mouseClick(form.IsProxy, Qt::LeftButton, {}, QPoint(5, form.IsProxy->height() / 2));
  EXPECT_TRUE(form.IsProxy->isChecked());
  EXPECT_TRUE(form.Proxy->isEnabled());
  EXPECT_EQ(settings.runtime_proxy(), "");
  EXPECT_EQ(form.settings_map()["using_proxy"], "false");
}

// Each row starts from the same file, sets the controls as a user would and presses Apply.
TEST_F(OptionForm, ApplyWritesTheControlsIntoTheFileAndCloses) {
  // neither means no log radio button is clicked in that row.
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
    // Each row starts again from the same file with a cleared map. The file has no log_out, so
    // neither radio button is checked at first, as asserted below.
    write_file(conf(), "using_proxy = false\nproxy = http://old:8\nsave_folder = /srv\nlist_maximum = 10\n");
    settings_map.clear();
    TOptionForm form(folder, loaded(), settings);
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
    // A fresh map and fresh runtime settings, loaded from the written file, stand for the
    // program's next start.
    gf::config_map next_map;
    TOptionForm next(folder, loaded(next_map, next_settings), next_settings);
    EXPECT_EQ(next.IsProxy->isChecked(), r.proxy_on) << r.name;
    EXPECT_EQ(next.SaveFolder->text(), r.folder_box) << r.name;
    EXPECT_EQ(next.ListMax->text(), "40") << r.name;
    EXPECT_EQ(next.YesLog->isChecked(), r.choice == log::yes) << r.name;
    // Apply writes log_out = false for both No and neither, so the next start shows No checked in
    // every row except the logging one.
    EXPECT_EQ(next.NoLog->isChecked(), r.choice != log::yes) << r.name;
  }
  // Only the settings file and the home tree exist in the start folder, so Apply left no other
  // file behind.
  EXPECT_EQ(folder_names(), (std::vector<std::string>{gf::config_file_name, "home"}));
  EXPECT_TRUE(shell.messages.empty());
}

// The file is rebuilt from a fixed template with CRLF line ends and keys in template order. The
// unknown key is dropped, and the added settings are appended under their own header with their
// defaults.
TEST_F(OptionForm, ApplyWritesTheTemplate) {
  write_file(conf(), "using_proxy = true\nproxy = http://a:1\nsave_folder = TEMP/x\nlist_maximum = 9\nlog_out = true\n"
                     "unknown = dropped\n");
  TOptionForm form(folder, loaded(), settings);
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
            "log_out = true\r\n"
            "# added settings\r\n"
            "max_downloads = 3\r\n"
            "queue_downloads = false\r\n"
            "retry_times = 0\r\n"
            "connections = 1\r\n");
}

// Changing controls and closing without Apply must leave the file byte for byte as written. The
// next show() restores the controls from the unchanged map.
TEST_F(OptionForm, ClosingWithoutApplyKeepsTheFileAndTheNextShowingRestoresTheControls) {
  const std::string bytes = "using_proxy = true\nproxy = http://a:1\nlist_maximum = 9\nlog_out = true\n";
  write_file(conf(), bytes);
  TOptionForm form(folder, loaded(), settings);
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

// Moving the focus to another control in the dialog counts as leaving the folder box. The map then
// keeps the typed macro text, while the box shows its expansion.
TEST_F(OptionForm, LeavingTheFolderBoxTakesATypedMacroAtOnce) {
  write_file(conf(), "save_folder = DOCUMENTS/clips\nlog_out = true\n");
  TOptionForm form(folder, loaded(), settings);
  show_active(form);

  // Passing through the box leaves the macro form alone.
  form.SaveFolder->setFocus();
  // Passing through without typing keeps DOCUMENTS/clips in the map instead of replacing it with
  // the expanded path shown in the box.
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
  // Each typed value is stored in the map exactly as typed. The last step repeats the first to
  // show that a macro is taken again after a plain path and a bare macro.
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
  // Focus moved to another window, so the half-typed /not/yet has not reached the map.
  EXPECT_EQ(form.settings_map()["save_folder"], "TEMP/sub");
  other.hide();
  show_active(form);
  // The box is set back to TEMP/sub, so clicking Apply writes the value the map already holds.
  retype(form.SaveFolder, "TEMP/sub");

  QTest::mouseClick(form.Apply, Qt::LeftButton);
  EXPECT_EQ(read_back()["save_folder"], "TEMP/sub");
}

// browse_folder is replaced so no real folder picker opens. An empty answer stands for a cancelled
// picker and must leave the box and the map as they were.
TEST_F(OptionForm, TheFolderBrowserFillsTheBoxAndStoresTheMacroForm) {
  write_file(conf(), "save_folder = /srv\n");
  TOptionForm form(folder, loaded(), settings);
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
  // The chosen Documents path lies inside home, so it is stored in USER form, matching how Apply
  // stores typed folders.
  EXPECT_EQ(form.settings_map()["save_folder"], "USER/Documents/clips");
  EXPECT_EQ(titles, (std::vector<QString>{"Select folder to store videos", "Select folder to store videos"}));

  form.Apply->click();
  EXPECT_EQ(read_back()["save_folder"], "USER/Documents/clips");
  // The runtime keeps the expanded path, while the file keeps the macro form.
  EXPECT_EQ(settings.save_folder_path(), documents + "/clips");
}

}  // namespace
