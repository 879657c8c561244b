// Paints the grid's cells: the Status cell of a transferring task as a progress bar carrying the cell's
// text ("37 %"), from the model's percentage role; every other cell as the style draws it. The cell's text
// stays exactly the row's text for screen readers.
#pragma once

#include <QStyledItemDelegate>

namespace gf::ui {

// A grid cell of one line of text, drawn as the style draws it at less cost: the style lays a cell's
// text out two or three times over (to measure it, to cut it, to draw it), and shaping the text is most
// of what a screen of rows costs to draw. Here the text is cut once and drawn once, where the style
// would put it; the style still draws the cell's ground, selection and focus.
class text_delegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class progress_delegate : public text_delegate {
  Q_OBJECT
 public:
  // `percent_role` holds an int 0..100 while the row's task transfers, nothing otherwise.
  progress_delegate(int percent_role, QObject* parent = nullptr)
      : text_delegate(parent), percent_role_(percent_role) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int percent_role_;
};

}  // namespace gf::ui
