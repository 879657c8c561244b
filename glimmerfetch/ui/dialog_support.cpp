#include "glimmerfetch/ui/dialog_support.h"

#include <QFileDialog>
#include <QMessageBox>

#include "glimmerfetch/config/Config_template.h"

namespace gf::ui {

void show_message_box(QWidget* owner, const QString& text, std::optional<QPoint> top_left, bool error_icon) {
  QMessageBox box(error_icon ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromUtf8(application_title),
                  text, QMessageBox::Ok, owner);
  box.setObjectName("MessageBox");
  box.setAccessibleDescription(text);
  if (top_left) {
    box.ensurePolished();
    box.adjustSize();
    box.move(*top_left);
  }
  box.exec();
}

folder_browser system_folder_browser() {
  return [](QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
  };
}

void place_beside(QWidget* window, const QWidget* anchor, int dx, int dy) {
  const QPoint origin = anchor != nullptr ? anchor->frameGeometry().topLeft() : QPoint();
  window->move(origin + QPoint(dx, dy));
}

QString qtext(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string local_text(const QString& text) { return text.toStdString(); }

}  // namespace gf::ui
