// A finished download on the desktop: the file in the desktop's default program, or its folder in the
// file manager with the file selected.
#pragma once

#include <QString>

class QWidget;

namespace gf::ui {

// Opens the file at `path` in the desktop's default program; when the desktop has none, a message box
// over `owner` says so. False then.
bool open_file(QWidget* owner, const QString& path);

// Asks the file manager to show the folder of `path` with the file selected (org.freedesktop.FileManager1
// on the session bus) and returns at once. Without that service, or without a bus, the folder opens in
// the desktop's default program instead, and when that fails too a message box says so. Nothing happens
// once `owner` is gone. GUI thread.
void show_in_folder(QWidget* owner, const QString& path);

}  // namespace gf::ui
