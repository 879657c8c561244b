#include "glimmerfetch/ui/progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionProgressBar>

namespace gf::ui {

std::optional<int> status_percent(const QString& status) {
  static const QRegularExpression running(QStringLiteral("^(\\d{1,3}) %$"));
  const QRegularExpressionMatch m = running.match(status);
  if (!m.hasMatch()) return std::nullopt;
  const int value = m.captured(1).toInt();
  if (value > 100) return std::nullopt;
  return value;
}

void progress_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  const std::optional<int> percent = status_percent(text);
  if (!percent) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The selection still shows behind the bar.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  background.text.clear();
  QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(1, 1, -1, -1);
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = *percent;
  bar.text = text;
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.state = option.state | QStyle::State_Horizontal;
  bar.palette = option.palette;
  bar.fontMetrics = option.fontMetrics;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

}  // namespace gf::ui
