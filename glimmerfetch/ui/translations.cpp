#include "glimmerfetch/ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace gf::ui {
namespace {

// Qt's own texts that one of its catalogs lacks (the Spanish has no --help lines): ours has them, and is
// asked after Qt's.
[[maybe_unused]] const char* const qt_texts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help on commandline options."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help including Qt specific options."),
};

bool messages_in_c() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QByteArray value = qgetenv(name);
    if (!value.isEmpty()) return value == "C" || value == "POSIX" || value.startsWith("C.");
  }
  return true;
}

}  // namespace

QStringList translation_folders() {
  const QDir program(QCoreApplication::applicationDirPath());
  return {program.absoluteFilePath("../../share/glimmerfetch/translations"),
          program.absoluteFilePath("../translations")};
}

QString install_translations(QCoreApplication& app, const QStringList& folders, const QLocale& locale) {
  for (QString language : locale.uiLanguages()) {
    language.replace('-', '_');
    // The texts in the code are English: a user who puts English first gets them as they are.
    if (language == "C" || language == "en" || language.startsWith("en_")) return {};
    auto* ours = new QTranslator(&app);
    bool found = false;
    for (const QString& folder : folders) {
      // Falls back from "de_AT" to "de" by itself.
      if ((found = ours->load("glimmerfetch_" + language, folder))) break;
    }
    if (!found) {
      delete ours;
      continue;
    }
    QCoreApplication::installTranslator(ours);
    // Qt's own words (OK, Cancel, --help's options) only with ours, so that a language we do not
    // speak is not half translated.
    auto* qt = new QTranslator(&app);
    if (qt->load("qtbase_" + ours->language(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(qt);
    else
      delete qt;
    return ours->language();
  }
  return {};
}

QString install_translations(QCoreApplication& app, const QStringList& folders) {
  if (messages_in_c()) return {};
  return install_translations(app, folders, QLocale::system());
}

}  // namespace gf::ui
