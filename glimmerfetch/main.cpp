// GlimmerFetch: makes the windows in their start-up order, runs the message loop, and ends without
// waiting for transfers still under way.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "glimmerfetch/tasks/List_make.h"
#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/program.h"

namespace {

std::string working_folder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

int run(QApplication& app) {
  QCommandLineParser options;
  options.setApplicationDescription(
      "Downloads videos from the video service into a folder, three at a time. The configuration, the "
      "list and the log live in the folder the program starts in.");
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument("address", "A video's page address (or identifier) to add at once.",
                                "[address]");
  options.process(app);  // --help and --version answer here and end the process

  gf::runtime_settings settings;
  gf::ui::task_state state{gf::download_list, gf::task_table, gf::running_count, gf::task_count, settings};
  gf::ui::program_windows windows(working_folder(), state);
  if (windows.load_result().end_process) return windows.load_result().exit_code;
  gf::ui::TGF_MainForm& main_form = windows.main;
  main_form.show();
  // For bench/startup: end once the loop has handled what showing the filled window queued, closing
  // (and saving) nothing.
  const bool quit_after_show = qEnvironmentVariableIsSet("GF_QUIT_AFTER_SHOW");
  if (quit_after_show) QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
  if (!options.positionalArguments().isEmpty()) {
    const QString address = options.positionalArguments().first();
    QTimer::singleShot(0, &main_form, [&main_form, address] { main_form.offer_address(address); });
  }
  const int code = app.exec();
  // Transfers still under way end with the process, leaving their files as far as they got; a timed
  // start-up ends here too, its teardown being no part of it.
  if (gf::running_count.value() > 0 || quit_after_show) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("GlimmerFetch");
  QApplication::setApplicationVersion(GF_VERSION);
  QApplication::setDesktopFileName("glimmerfetch");
  try {
    return run(app);
  } catch (const std::exception& e) {
    gf::ui::show_message_box(nullptr, QString::fromUtf8(e.what()), std::nullopt, true);
  } catch (...) {
    gf::ui::show_message_box(nullptr, QString(), std::nullopt, true);
  }
  return 0;
}
