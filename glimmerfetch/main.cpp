// GlimmerFetch: reads the command line, makes sure one program runs per working folder, makes the
// windows in their start-up order, runs the message loop, and ends without waiting for transfers still
// under way.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>

#include "glimmerfetch/tasks/List_make.h"
#include "glimmerfetch/ui/address_intake.h"
#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/program.h"
#include "glimmerfetch/ui/single_instance.h"
#include "glimmerfetch/ui/theme.h"
#include "glimmerfetch/ui/translations.h"

namespace {

// A later start in the same folder has this long to hand its address over.
constexpr int hand_over_ms = 1500;

std::string working_folder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

void name_application() {
  QCoreApplication::setApplicationName("GlimmerFetch");
  QCoreApplication::setApplicationVersion(GF_VERSION);
}

// The window system's own options, which QApplication takes out of the command line later.
QStringList without_window_system_options(QStringList arguments) {
  static const std::set<QString> with_value = {"-platform",        "-platformpluginpath",
                                               "-platformtheme",   "-plugin",
                                               "-qwindowgeometry", "-qwindowicon",
                                               "-qwindowtitle",    "-display",
                                               "-geometry",        "-style",
                                               "-stylesheet",      "-session",
                                               "-qmljsdebugger"};
  static const std::set<QString> flags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (i > 0 && with_value.count(a) != 0) {
      ++i;
    } else if (i == 0 || (flags.count(a) == 0 && with_value.count(a.section('=', 0, 0)) == 0)) {
      kept.append(a);
    }
  }
  return kept;
}

// Decided before any window-system object exists, so that --help, --version and a refused option answer
// on a terminal without a display. Those end the process here; otherwise the address given, if any.
QString read_command_line(const QCoreApplication& core) {
  QCommandLineParser options;
  options.setApplicationDescription(QCoreApplication::translate(
      "main",
      "Downloads videos from the video service into a folder, three at a time unless the options say "
      "otherwise. The configuration, the list and the log live in the folder the program starts in."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(
      QCoreApplication::translate("main", "address"),
      QCoreApplication::translate("main", "A video's page address (or identifier) to add at once."),
      QCoreApplication::translate("main", "[address]"));
  options.process(without_window_system_options(core.arguments()));
  const QStringList positional = options.positionalArguments();
  return positional.isEmpty() ? QString() : positional.first();
}

// A program already runs in this folder: it gets the address (or just comes to the front) and this start
// ends, writing nothing.
int hand_over(const gf::ui::single_instance& instance, const QString& address) {
  if (instance.hand_over(address, hand_over_ms)) return 0;
  std::fputs(QCoreApplication::translate(
                 "main",
                 "GlimmerFetch already runs in this folder and did not answer; the address was not "
                 "handed over.\n")
                 .toLocal8Bit()
                 .constData(),
             stderr);
  return 1;
}

int run(QApplication& app, gf::ui::single_instance& instance, gf::runtime_settings& settings,
        gf::task_session& session, const QString& address) {
  gf::ui::program_windows windows(session, settings);
  if (windows.load_result().end_process) return windows.load_result().exit_code;
  gf::ui::TGF_MainForm& main_form = windows.main;
  gf::ui::address_intake& intake = main_form.intake();
  instance.listen([&intake](const QString& handed) { intake.take_handed_over(handed); });
  main_form.show();
  // For bench/startup: end once the loop has handled what showing the filled window queued, closing
  // (and saving) nothing.
  const bool quit_after_show = qEnvironmentVariableIsSet("GF_QUIT_AFTER_SHOW");
  if (quit_after_show) QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
  if (!address.isEmpty()) intake.offer_when_placed(address);
  const int code = app.exec();
  instance.stop_listening();
  // Transfers still under way end with the process, leaving their files as far as they got; a timed
  // start-up ends here too, its teardown being no part of it.
  if (session.running_count.value() > 0 || quit_after_show) {
    instance.release();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  // Workers past their end still write the log and the list; they tell the window nothing more.
  session.wait_all();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A long list is read on another core while Qt starts and the windows are made, from the first moment
  // where the command line is bare (a thread takes a millisecond or more to begin here). Arguments may end
  // the start in Qt's own exit (--help, a refused option) with the reader at work, so such a start reads
  // once the folder is its own. Either way load() takes only a list file that is still the one read.
  gf::runtime_settings settings;
  gf::task_session session(settings, working_folder());
  const bool bare_command_line = argc == 1;
  if (bare_command_line) session.read_list_ahead();

  gf::ui::single_instance instance(QString::fromStdString(working_folder()));
  QString address;
  {
    QCoreApplication core(argc, argv);
    name_application();
    gf::ui::install_translations(core, gf::ui::translation_folders());
    address = read_command_line(core);
    if (!instance.claim()) return hand_over(instance, address);
  }
  if (!bare_command_line) session.read_list_ahead();

  QApplication app(argc, argv);
  name_application();
  gf::ui::install_translations(app, gf::ui::translation_folders());
  QApplication::setDesktopFileName("glimmerfetch");
  QApplication::setStyle(new gf::ui::startup_style);
  try {
    return run(app, instance, settings, session, address);
  } catch (const std::exception& e) {
    gf::ui::show_message_box(nullptr, QString::fromUtf8(e.what()), std::nullopt, true);
  } catch (...) {
    gf::ui::show_message_box(nullptr, QString(), std::nullopt, true);
  }
  return 0;
}
