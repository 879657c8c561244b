// Draws the program's windows in English and in each translated language into PNG files, for a person
// to check that no translated text is cut off. Runs on the offscreen platform; nothing is sent anywhere.
// Usage: glimmerfetch-translation-shots OUT_DIR [LANGUAGE...]   (default: en de es)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <functional>

#include "glimmerfetch/downloading/add_task.h"
#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/downloading/worker.h"
#include "glimmerfetch/tasks/List_make.h"
#include "glimmerfetch/ui/About.h"
#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Pick_form.h"
#include "glimmerfetch/ui/Search_form.h"
#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/program.h"
#include "glimmerfetch/ui/theme.h"
#include "glimmerfetch/ui/translations.h"

namespace {

using namespace gf::ui;

// Set by main before each language's run; save joins them into the file name, so language "de" and
// name "main" give "de-main.png" inside out_dir.
QString out_dir;
QString language;

// Grabs the window's drawn pixels. A failed write is reported on stderr, and the run goes on to
// the next window.
void save(QWidget* window, const QString& name) {
  const QString path = QDir(out_dir).filePath(QStringLiteral("%1-%2.png").arg(language, name));
  if (!window->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// Opens a modal window with `open`; once it shows, draws it and closes it.
void shoot_modal(const QString& name, const std::function<void()>& open) {
  // The poll has to be running before open() is called, because open() may sit in the window's own
  // event loop until the window closes. Each 10 ms tick is then handled by that loop.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, name] {
    QWidget* modal = QApplication::activeModalWidget();
    // Until a modal window is visible, the tick does nothing and the poll keeps going.
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    // The timer is stopped and then deleted later, not deleted outright, because this code runs
    // inside the timer's own timeout.
    poll->deleteLater();
    // Lets pending layout and paint events finish, so the grab shows the window fully drawn.
    QApplication::processEvents();
    save(modal, name);
    // Closing the window lets open() return, so the caller can go on to the next shot.
    modal->close();
  });
  poll->start(10);
  open();
}

// If the file cannot be opened, nothing is written and no error is raised.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// Builds a settings file and a task list in a temporary folder, and the session reads them from
// there. The folder is removed when `folder` goes out of scope at the end of this function.
void shoot_all() {
  QTemporaryDir folder;
  const QString f = folder.path();
  write(f + "/GlimmerFetch.conf", ("using_proxy = false\r\nproxy = http://127.0.0.1:9\r\nsave_folder = " +
                                   f.toUtf8() + "\r\nlist_maximum = 100\r\nlog_out = false\r\n"));
  // Each line holds fields separated by '/'. These two lines become rows 0 and 1, so the rows
  // added below start at row 2.
  write(f + "/glimmerfetch.lst",
        "aaaaaaaaaaa/Sourdough starter in five days/done/2.90 MB\n"
        "bbbbbbbbbbb/Folding a paper crane/fail/512 Bytes\n");
  gf::runtime_settings settings;
  gf::task_session session(settings, f.toStdString());
  program_windows windows(session, settings);
  TGF_MainForm& main = windows.main;
  main.show();
  // A third row that timed out and a fourth that is running.
  const gf::detail_thing timed_out{"3", "Night train to Lisbon", "Time out", "45.00 MB", "ccccccccccc"};
  // task_count++ hands out the row number that the literal index in the next task_changed call
  // must match. If the list file above changes, these literals have to change with it.
  session.task_table.append(session.task_count++, timed_out);
  main.task_changed(2, gf::task_phase::ended, timed_out, {});
  const gf::detail_thing starting{"", gf::placeholder_title, "", "", ""};
  session.task_table.append(session.task_count++, starting);
  main.task_changed(3, gf::task_phase::sizing, starting, {});
  // A fifth waiting for a free slot and a sixth waiting to try again, for the widest status texts.
  const gf::detail_thing queued{"5", "Harbour lights at dusk.webm", gf::queued_text, "", "ddddddddddd"};
  session.task_table.append(session.task_count++, queued);
  main.task_changed(4, gf::task_phase::queued, queued, {});
  const gf::detail_thing retrying{"6", "Kneading by hand", gf::retry_text, "12.00 MB", "eeeeeeeeeee"};
  session.task_table.append(session.task_count++, retrying);
  // Shown figures only, so the row waiting to try again displays its percent and retry fields.
  gf::task_figures broken_off;
  broken_off.percent = 37;
  broken_off.next_try = 2;
  broken_off.tries = 4;
  broken_off.retry_in = 8;
  main.task_changed(5, gf::task_phase::waiting_retry, retrying, broken_off);
  // Lets the table repaint with the added rows before the main window is grabbed.
  QApplication::processEvents();
  save(&main, "main");

  shoot_modal("add-url", [&] { main.desktop().ask_address(); });
  gf::format_offer offer;
  offer.lines = {"video:webm , vp8.0,+vorbis , 1280x720", "video:mp4 , avc1.64001F,+mp4a.40.2 , 1280x720"};
  offer.title = "Sourdough starter in five days";
  offer.length_line = gf::length_line(150);
  shoot_modal("select", [&] { main.desktop().ask_format(offer); });
  shoot_modal("options", [&] { main.OptionsClick(); });
  shoot_modal("confirm", [&] { windows.confirm().ask_confirmation("Do you wish to continue ?"); });
  shoot_modal("search", [&] { windows.search().exec(); });
  TPickDownloadForm& pick = windows.pick();
  pick.set_results(
      {{"a", "Sourdough starter in five days"}, {"b", "A very long title of a video that goes on"}});
  shoot_modal("pick", [&] { pick.exec(); });
  shoot_modal("about", [&] { main.AboutClick(); });
  shoot_modal("message", [&] { main.desktop().show_placed_message(gf::limit_message(3), 150, 50); });
  shoot_modal("network-error", [&] {
    main.desktop().show_message("Network error. check your network first.", "", gf::message_icon::error);
  });
  shoot_modal("busy", [&] {
    // The work runs for 1500 ms, which keeps the busy window up long enough for the 10 ms poll to
    // find it shown.
    main.desktop().wait_for(
        "Retrieving video information...", [] { QThread::msleep(1500); }, [] {});
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen is used only when the caller has not chosen a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(new startup_style);  // as the program draws its windows
  // mid(1) drops the program name, so the first remaining argument is the output folder.
  QStringList arguments = app.arguments().mid(1);
  if (arguments.isEmpty()) {
    std::fputs("usage: glimmerfetch-translation-shots OUT_DIR [LANGUAGE...]\n", stderr);
    return 2;
  }
  out_dir = arguments.takeFirst();
  QDir().mkpath(out_dir);
  if (arguments.isEmpty()) arguments = {"en", "de", "es"};
  for (const QString& l : arguments) {
    language = l;
    install_translations(app, {QStringLiteral(GF_TRANSLATIONS_DIR)}, QLocale(l));
    shoot_all();
    // Deleting the translators removes them from the application, so the next language's
    // translations do not stack on top of this one's.
    qDeleteAll(app.findChildren<QTranslator*>());
  }
  return 0;
}
