/*
 * Shared helpers for the windows: a captioned modal message box, a desktop opener that reports
 * failure through that box, the system folder browser, window placement, the glass button style
 * sheet and UTF-8 conversion between std::string and QString.
 */
#include "glimmerfetch/ui/dialog_support.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "glimmerfetch/config/Config_template.h"
#include "glimmerfetch/ui/theme.h"

namespace gf::ui {

void show_message_box(QWidget* owner, const QString& text, std::optional<QPoint> top_left, bool error_icon) {
  QMessageBox box(error_icon ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromUtf8(application_title),
                  text, QMessageBox::Ok, owner);
  box.setObjectName("MessageBox");
  box.setAccessibleDescription(text);
  // The box is polished and sized before the move, so it is placed at its final size; without
  // top_left the platform picks the spot.
  if (top_left) {
    box.ensurePolished();
    box.adjustSize();
    box.move(*top_left);
  }
  box.exec();
}

bool open_on_desktop(QWidget* owner, const QUrl& url, const QString& what) {
  if (QDesktopServices::openUrl(url)) return true;
  show_message_box(
      owner, QCoreApplication::translate("gf::ui::dialog_support",
                                         "Could not open %1.\nThis desktop has no program set to open it.")
                 .arg(what));
  return false;
}

folder_browser system_folder_browser() {
  return [](QWidget* owner, const QString& title) {
    // No start folder is given, and the dirs-only flag keeps files out of the list.
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
  };
}

QString shown_select_folder_title() {
  // Uses the same context as the QT_TRANSLATE_NOOP mark on select_folder_title, so the marked text
  // is found among the translations.
  return QCoreApplication::translate("gf::ui::dialog_support", select_folder_title);
}

void place_beside(QWidget* window, const QWidget* anchor, int dx, int dy) {
  // Without an anchor the offsets are measured from the screen origin.
  const QPoint origin = anchor != nullptr ? anchor->frameGeometry().topLeft() : QPoint();
  window->move(origin + QPoint(dx, dy));
}

void style_glass_button(QPushButton* button, const QString& top, const QString& bottom) {
  const glass_colours colours = glass_colours_for(QColor(top), QColor(bottom));
  // %1 and %2 are the gradient's ends and %3 the caption colour; a pressed button shows the flat
  // bottom colour.
  button->setStyleSheet(QString("QPushButton { color: %3; font-weight: bold; border: 1px solid black;"
                                " border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                " stop:0 %1, stop:1 %2); }"
                                "QPushButton:hover { border: 2px solid #8dbeff; }"
                                "QPushButton:focus { border: 2px solid #ffb58d; }"
                                "QPushButton:pressed { background: %2; }")
                            .arg(colours.top.name(), colours.bottom.name(), colours.caption.name()));
}

// The size is passed, so the whole string converts, a NUL inside it included.
QString qtext(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string local_text(const QString& text) { return text.toStdString(); }

}  // namespace gf::ui
