// The user's language: finds the program's translation for the system locale and installs it, with Qt's
// own for the standard buttons. English, "C" and a language without a translation keep the texts as
// written in the code.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace gf::ui {

// Where the translations lie: beside the program in the build tree, and under share/ when installed
// (libexec/glimmerfetch/glimmerfetch -> share/glimmerfetch/translations).
QStringList translation_folders();

// Installs into `app` (which owns them from then on) the first translation in `folders` that matches
// one of `locale`'s languages in the user's order of preference, and Qt's own for that language.
// English before any translated language means no translation. The language installed ("de"), or the
// empty text when none.
QString install_translations(QCoreApplication& app, const QStringList& folders, const QLocale& locale);
// The same for the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). As with gettext, LANGUAGE
// counts only when the messages locale is not "C".
QString install_translations(QCoreApplication& app, const QStringList& folders);

}  // namespace gf::ui
