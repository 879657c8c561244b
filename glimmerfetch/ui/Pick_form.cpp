#include "glimmerfetch/ui/Pick_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/theme.h"

namespace gf::ui {
namespace {

constexpr int caption_limit = 40;  // characters shown; the hint keeps the whole caption
constexpr int line_left = 30;
constexpr int line_pitch = 20;

// The first `limit` characters (not UTF-16 units, so no character is split) and "...", when longer.
QString cut_caption(const QString& caption) {
  const QList<uint> characters = caption.toUcs4();
  if (characters.size() <= caption_limit) return caption;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), caption_limit) + "...";
}

}  // namespace

TPickDownloadForm::TPickDownloadForm(QWidget* parent) : QDialog(parent) {
  setObjectName("PickDownloadForm");
  setWindowTitle(tr("Search result"));
  setFixedSize(342, 86);
}

void TPickDownloadForm::set_results(const std::vector<std::pair<std::string, std::string>>& results) {
  for (QLabel* label : labels_) delete label;
  labels_.clear();
  hot_label_ = nullptr;

  int n = 0;
  for (const auto& [id, title] : results) {
    ++n;
    const QString caption = QString::number(n) + ": " + qtext(title);
    auto* label = new QLabel(cut_caption(caption), this);
    label->setObjectName(QString("Line%1").arg(n));
    label->setToolTip(tr("Download %1").arg(caption));
    label->setAccessibleName(label->text());
    label->setAccessibleDescription(label->toolTip());
    label->setTextFormat(Qt::PlainText);
    label->setMouseTracking(true);
    // A screen reader user reaches the lines with Tab or the arrow keys and picks with Enter or Space.
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(this);
    label->move(line_left, (n - 1) * line_pitch);
    label->adjustSize();
    label->show();
    labels_.push_back(label);

    // The picker only ever grows: downwards while lines come near its bottom, and sideways where a
    // caption would otherwise be clipped.
    if (label->y() + 40 >= height()) setFixedSize(width(), height() + 40);
    if (label->geometry().right() + line_left > width())
      setFixedSize(label->geometry().right() + line_left, height());
  }
  if (!labels_.empty()) labels_.front()->setFocus();
}

void TPickDownloadForm::LabelClick(QLabel* label) {
  const QString caption = label->text();
  picked_result_ = caption.left(caption.indexOf(':')).toInt();
  accept();
}

void TPickDownloadForm::LabelMouseMove(QLabel* label, const QPoint& position) {
  if (hot_label_ != nullptr && hot_label_ != label) {
    hot_label_->setPalette(QPalette());
    hot_label_->unsetCursor();
    QFont plain = hot_label_->font();
    plain.setUnderline(false);
    hot_label_->setFont(plain);
  }
  if (position.x() < 0 || position.x() > label->width() || position.y() < 0 || position.y() > label->height())
    return;
  // The link colour of some dark themes is too dark to read on the dialog's face.
  const colour_pair colours = hot_line_colours(palette());
  QPalette hot = label->palette();
  hot.setColor(QPalette::WindowText, colours.text);
  hot.setColor(QPalette::Window, colours.background);
  label->setPalette(hot);
  label->setCursor(Qt::PointingHandCursor);
  QFont underlined = label->font();
  underlined.setUnderline(true);
  label->setFont(underlined);
  hot_label_ = label;
}

bool TPickDownloadForm::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label == nullptr || std::find(labels_.begin(), labels_.end(), label) == labels_.end())
    return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
      LabelMouseMove(label, static_cast<QMouseEvent*>(event)->position().toPoint());
      return false;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
        LabelClick(label);
        return true;
      }
      return false;
    }
    case QEvent::FocusIn:
      // The line with the keyboard focus looks like the one under the pointer.
      LabelMouseMove(label, QPoint(0, 0));
      return false;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        LabelClick(label);
        return true;
      }
      if (key == Qt::Key_Down || key == Qt::Key_Up) {
        focusNextPrevChild(key == Qt::Key_Down);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace gf::ui
