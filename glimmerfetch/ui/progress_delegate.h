// Paints the Status cell of a transferring task as a progress bar carrying the cell's text ("37 %"),
// from the model's percentage role; every other cell is drawn as usual. The cell's text stays exactly
// the row's text for screen readers.
#pragma once

#include <QStyledItemDelegate>

namespace gf::ui {

class progress_delegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // `percent_role` holds an int 0..100 while the row's task transfers, nothing otherwise.
  progress_delegate(int percent_role, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), percent_role_(percent_role) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int percent_role_;
};

}  // namespace gf::ui
