// Paints the Status cell of a running task ("37 %") as a progress bar carrying its text; every other
// cell is drawn as usual. The cell's text stays exactly the row's text for screen readers.
#pragma once

#include <QStyledItemDelegate>
#include <optional>

namespace gf::ui {

// The percentage of a running task's status text ("0 %" to "100 %"), nothing for any other text.
std::optional<int> status_percent(const QString& status);

class progress_delegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace gf::ui
