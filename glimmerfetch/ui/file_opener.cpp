/*
 * Opens a finished file through the desktop, or shows it in the file manager over D-Bus, falling
 * back to opening its folder through open_on_desktop when there is no bus or the call fails.
 */
#include "glimmerfetch/ui/file_opener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {
namespace {

void open_folder_of(QWidget* owner, const QString& path) {
  // The file's folder, made absolute, is what is opened, not the file itself.
  const QString folder = QFileInfo(path).absolutePath();
  open_on_desktop(owner, QUrl::fromLocalFile(folder),
                  QCoreApplication::translate("file_opener", "the folder %1").arg(folder));
}

}  // namespace

bool open_file(QWidget* owner, const QString& path) {
  return open_on_desktop(owner, QUrl::fromLocalFile(path),
                         QCoreApplication::translate("file_opener", "the file %1").arg(path));
}

void show_in_folder(QWidget* owner, const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    open_folder_of(owner, path);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of file URLs and a startup id, left empty here.
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // The bus may start the file manager first, which can take a while: the window goes on meanwhile. Its
  // answer is an error when no file manager offers the service.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), owner);
  // The watcher is a child of owner and the connection's context, so no answer is handled after
  // the window is deleted; the QPointer is checked as well before falling back.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [owner = QPointer<QWidget>(owner), path](QDBusPendingCallWatcher* answer) {
                     // The watcher is freed once control returns to the event loop, after this
                     // handler.
                     answer->deleteLater();
                     if (answer->isError() && owner) open_folder_of(owner, path);
                   });
}

}  // namespace gf::ui
