#include "glimmerfetch/ui/progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace gf::ui {

void text_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  constexpr auto plain_features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate;
  // The style places the focus frame, and a selection drawn around the text only, from the text itself:
  // such cells (one at most, in the grid) go the style's way.
  const bool around_text = (cell.state & QStyle::State_HasFocus) ||
                           (!cell.showDecorationSelected && (cell.state & QStyle::State_Selected));
  if ((cell.features & ~plain_features) != 0 || (cell.state & QStyle::State_Editing) || around_text ||
      cell.text.contains(QChar::LineSeparator) || cell.text.contains(u'\n')) {
    QStyledItemDelegate::paint(painter, option, index);  // what the grid never shows: the style's own way
    return;
  }
  QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
  const QString text = std::exchange(cell.text, QString());
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
  if (text.isEmpty()) return;

  QPalette::ColorGroup group = (cell.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(cell.state & QStyle::State_Active)) group = QPalette::Inactive;
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
  const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
  QTextOption text_option;
  text_option.setWrapMode(QTextOption::ManualWrap);
  text_option.setTextDirection(cell.direction);
  text_option.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
  QTextLayout layout(text, cell.font);
  layout.setTextOption(text_option);
  const auto lay_out = [&] {
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
  };
  // One shaping for a text that fits, which most do; a cut one is shaped again as cut.
  const QTextLine whole = lay_out();
  const int top = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment,
                                      layout.boundingRect().size().toSize(), area)
                      .top();
  if (whole.naturalTextWidth() > area.width()) {
    layout.setText(cell.fontMetrics.elidedText(text, cell.textElideMode, area.width()));
    lay_out();
  }
  painter->save();
  painter->setClipRect(cell.rect);
  painter->setPen(cell.palette.color(
      group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  layout.draw(painter, QPointF(area.x(), top));
  painter->restore();
}

void progress_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const QVariant percent = index.data(percent_role_);
  if (!percent.isValid()) {
    text_delegate::paint(painter, option, index);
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
  bar.progress = std::clamp(percent.toInt(), 0, 100);
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.state = option.state | QStyle::State_Horizontal;
  // The cell is white with black text under any desktop theme, so the bar keeps the light colours too.
  bar.palette = option.palette;
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
    bar.palette.setColor(role, Qt::white);
  for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    bar.palette.setColor(role, Qt::black);
  bar.fontMetrics = option.fontMetrics;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

}  // namespace gf::ui
