// The windows in the user's language, loaded as the program loads it: German and Spanish where there is
// a translation, the texts exactly as written under English, "C" and a language without one. The core's
// texts take the same road through shown_text, values kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTranslator>

#include "glimmerfetch/downloading/add_task.h"
#include "glimmerfetch/downloading/retrieval.h"
#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/downloading/worker.h"
#include "glimmerfetch/parsing/Parser.h"
#include "glimmerfetch/ui/About.h"
#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Option.h"
#include "glimmerfetch/ui/Select.h"
#include "glimmerfetch/ui/core_texts.h"
#include "glimmerfetch/ui/task_model.h"
#include "glimmerfetch/ui/translations.h"

namespace gf::ui {
namespace {

// Each test installs translators into the running application. TearDown deletes every QTranslator
// child, so the next test starts from the source texts.
class Translations : public ::testing::Test {
 protected:
  // Installs what the program would install for `locale`; the language installed.
  QString load(const QLocale& locale) {
    // The result is the installed language code, "de" for German, and empty when nothing was
    // installed.
    return install_translations(*QCoreApplication::instance(), {QStringLiteral(GF_TRANSLATIONS_DIR)}, locale);
  }
  // A translator removes itself from the application when it goes.
  void TearDown() override { qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>()); }
};

// Reads the horizontal header text in the default display role.
QString header(const task_model& model, int column) {
  return model.headerData(column, Qt::Horizontal).toString();
}

// The language is asserted before any window is built, so a missing catalogue stops the test at
// once instead of failing every check that follows.
TEST_F(Translations, GermanWindowsAndCoreTexts) {
  ASSERT_EQ(load(QLocale(QLocale::German, QLocale::Germany)), "de");

  TConfirmForm confirm;
  EXPECT_EQ(confirm.windowTitle(), "Bestätigen");
  EXPECT_EQ(confirm.Yes->text(), "Ja");
  EXPECT_EQ(confirm.No->text(), "Nein");
  EXPECT_EQ(confirm.Yes->objectName(), "Yes") << "object names stay, tools find controls by them";
  TDownForm down;
  EXPECT_EQ(down.windowTitle(), "Youtube-URL");

  // Row 0 uses "Done" both as title and as status, so one check can show the status translated
  // while the title stays as is.
  task_records table;
  table.append(0, {"1", "Done", "Done", "512 Bytes", "v0"});
  table.append(1, {"2", placeholder_title, "", "", "v1"});
  table.append(2, {"3", "Kneading by hand", retry_text, "", "v2"});
  task_model model(table);
  // reload is called before any index is read.
  model.reload();
  EXPECT_EQ(header(model, task_model::bytes_column), "Größe");
  EXPECT_EQ(model.index(0, task_model::status_column).data().toString(), "Fertig");
  EXPECT_EQ(model.index(0, task_model::status_column).data(Qt::AccessibleTextRole).toString(), "Fertig");
  EXPECT_EQ(model.index(0, task_model::title_column).data().toString(), "Done") << "a title is the service's";
  EXPECT_EQ(model.index(0, task_model::bytes_column).data().toString(), "512 Bytes");
  EXPECT_EQ(model.index(1, task_model::title_column).data().toString(), "Wird vorbereitet, bitte warten …");
  // The tooltip fits MB = 1,048,576 bytes: 12,900,000 is 12.3 MB, 47,185,920 is 45.0 MB and
  // 2,202,009 is 2.1 MB/s. The remaining 34,285,920 bytes at that rate take 15.6 s, which is shown
  // as 0:16. The decimal point stays "." in German.
  model.task_changed(1, task_phase::transferring, {37, 12'900'000, 47'185'920, 2'202'009});
  EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString(), "12.3 MB von 45.0 MB, 2.1 MB/s, noch 0:16");
  // Try 2 of 4 with retry_in 8 appears as "in 0:08". The same figures go through retry_description
  // below, so the model and shown_text must agree.
  task_figures broken_off;
  broken_off.percent = 37;
  broken_off.next_try = 2;
  broken_off.tries = 4;
  broken_off.retry_in = 8;
  model.task_changed(2, task_phase::waiting_retry, broken_off);
  EXPECT_EQ(model.index(2, task_model::status_column).data().toString(), "Erneut");
  EXPECT_EQ(model.index(2, task_model::status_column).data(Qt::AccessibleDescriptionRole).toString(),
            "Abgebrochen bei 37 %; Versuch 2 von 4 in 0:08");

  // The format dialog shows the length in German but hands back the core's line for the list and log.
  runtime_settings settings;
  TSelectForm select(settings);
  // A length of 150 seconds is written as minutes.seconds, "2.30", in both languages.
  select.fill({{"video:webm , vp8.0,+vorbis , 1280x720"}, "Clip", length_line(150)});
  EXPECT_EQ(select.Label2->text(), "Dauer: 2.30 Minuten");
  // Only the label is translated; the choice keeps the core's English line.
  EXPECT_EQ(select.choice().length_text, "Time: 2.30 Minutes");

  // The core's texts as the core writes them: whole, built around values, and of several lines.
  std::string bad_encoding;
  // url_form_decode returns the error text for the bad escape; bad_encoding receives the decoded
  // output.
  const std::string encoding_error = url_form_decode("ab%zz", bad_encoding);
  const struct {
    std::string core;
    const char* shown;
  } rows[] = {
      {limit_message(3), "Es laufen bereits 3 Downloads."},
      {std::string(bad_response_message) + not_open_message,
       "Ungültige Antwort auf die Informationsanfrage\nDieses Video ist möglicherweise nicht öffentlich.\n"},
      {file_in_use_message("/home/ana/Videos/a %2 b.webm"),
       "„/home/ana/Videos/a %2 b.webm“ wird bereits von einer anderen Aufgabe heruntergeladen."},
      {encoding_error, "Ungültiges URL-kodiertes Zeichen (%zz) an Position 3"},
      {outcome_text(task_outcome::timed_out), "Timeout"},
      {queued_text, "Wartend"},
      {retry_description(broken_off), "Abgebrochen bei 37 %; Versuch 2 von 4 in 0:08"},
      {length_line(150), "Dauer: 2.30 Minuten"},
      {"37 %", "37 %"},
      {"", ""},
  };
  // The core text is printed on failure to show which row broke.
  for (const auto& r : rows) EXPECT_EQ(shown_text(r.core), QString::fromUtf8(r.shown)) << r.core;
}

TEST_F(Translations, SourceTextsWhereThereIsNoTranslation) {
  // The C locale, English and a language with no catalogue all load nothing and keep the source
  // texts.
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::French, QLocale::France)}) {
    SCOPED_TRACE(locale.name().toStdString());
    EXPECT_EQ(load(locale), "");
    TConfirmForm confirm;
    EXPECT_EQ(confirm.windowTitle(), "Confirm");
    EXPECT_EQ(confirm.Yes->text(), "Yes");
    task_records table;
    table.append(0, {"1", placeholder_title, "Time out", "512 Bytes", "v0"});
    task_model model(table);
    model.reload();
    EXPECT_EQ(header(model, task_model::bytes_column), "Bytes");
    EXPECT_EQ(model.index(0, task_model::title_column).data().toString(), placeholder_title);
    EXPECT_EQ(model.index(0, task_model::status_column).data().toString(), "Time out");
    // Without a translation, shown_text gives back the core's UTF-8 text unchanged, placeholders
    // such as "%1" included.
    for (const std::string& core : {limit_message(3), file_in_use_message("/tmp/x %1.webm"),
                                    std::string(bad_response_message) + not_open_message})
      EXPECT_EQ(shown_text(core), QString::fromStdString(core));
  }
}

// The about box's phrases stay on their fixed label in every language, and the dialogs' buttons hold
// their captions.
TEST_F(Translations, TextsFitTheFixedSizeDialogs) {
  for (const QLocale& locale :
       {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Spanish, QLocale::Spain)}) {
    SCOPED_TRACE(locale.name().toStdString());
    ASSERT_FALSE(load(locale).isEmpty());
    TAboutForm about;
    // Showing the dialog lays it out, so the geometry read below is real.
    about.show();
    QTextDocument text;
    // QTextDocument strips the label's markup, so the comparison is on plain text, which must no
    // longer be the English sentence.
    text.setHtml(about.ParamLabel1->text());
    EXPECT_NE(text.toPlainText().trimmed(), "The Youtube video downloader. Version " GF_VERSION);
    // The height the wrapped text needs at the label's width must not exceed the label's fixed
    // height.
    EXPECT_LE(about.ParamLabel1->heightForWidth(about.ParamLabel1->width()), about.ParamLabel1->height());
    TConfirmForm confirm;
    TDownForm down;
    for (const QPushButton* button : {confirm.Yes, confirm.No, down.OK}) {
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
      EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()))
          << button->text().toStdString();
    }
    // The options dialog places its captions by their width; none may run past its panel or under the
    // next control.
    config_map settings_map;
    runtime_settings settings;
    // The options form gets the temporary directory, the empty settings map and the runtime
    // settings.
    TOptionForm options(QDir::tempPath().toStdString(), settings_map, settings);
    std::vector<QWidget*> controls;
    for (QWidget* w : options.findChildren<QWidget*>()) {
      // A spin box's own line edit is its child and would always overlap the spin box, so it is
      // left out.
      if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // the box's own edit line
      if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
          qobject_cast<QAbstractSpinBox*>(w))
        controls.push_back(w);
    }
    for (const QWidget* w : controls) {
      const std::string name = w->objectName().toStdString();
      // Only labels and buttons must be as wide as their text; line edits and spin boxes are
      // checked for placement alone.
      if (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << name;
      }
      EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name;
      for (const QWidget* other : controls) {
        // Only controls sharing a parent are compared, so each pair is checked twice, once from
        // each side.
        if (other != w && other->parentWidget() == w->parentWidget()) {
          EXPECT_FALSE(w->geometry().intersects(other->geometry()))
              << name << " / " << other->objectName().toStdString();
        }
      }
    }
    TSelectForm select(settings);
    EXPECT_GE(select.OK->width(), select.OK->sizeHint().width());
    // This removes the locale's translators before the next locale loads; when the fixture's own
    // TearDown runs at the end, it finds none left.
    TearDown();
  }
}

}  // namespace
}  // namespace gf::ui
