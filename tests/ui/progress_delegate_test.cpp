// The status cell's progress bar: drawn from the percentage role, never from the cell's text.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <optional>

#include "glimmerfetch/ui/progress_delegate.h"

namespace gf::ui {
namespace {

constexpr int percent_role = Qt::UserRole + 1;

// The cell `text` (with `percent` in the role when given) as `delegate` paints it.
QImage painted(const QStyledItemDelegate& delegate, const QString& text, std::optional<int> percent) {
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), text);
  if (percent) model.setData(model.index(0, 0), *percent, percent_role);
  QTableView view;  // gives the option its widget and style, as in the grid
  view.setModel(&model);
  QImage image(80, 20, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.rect = image.rect();
  option.widget = &view;
  delegate.paint(&painter, option, model.index(0, 0));
  return image;
}

TEST(ProgressDelegate, DrawsABarOnlyFromThePercentageRole) {
  const progress_delegate bar(percent_role);
  const QStyledItemDelegate plain;
  const struct {
    const char* name;
    QString text;
    std::optional<int> percent;
    bool as_bar;
  } cases[] = {
      {"running", "37 %", 37, true},
      {"a percentage text without the role", "37 %", std::nullopt, false},
      {"ended", "Done", std::nullopt, false},
      {"role out of range", "100 %", 250, true},
  };
  for (const auto& c : cases) {
    const bool differs = painted(bar, c.text, c.percent) != painted(plain, c.text, c.percent);
    EXPECT_EQ(differs, c.as_bar) << c.name;
  }
  // The fill follows the role, whatever the text says.
  EXPECT_NE(painted(bar, "50 %", 10), painted(bar, "50 %", 90));
  EXPECT_EQ(painted(bar, "100 %", 250), painted(bar, "100 %", 100));
}

}  // namespace
}  // namespace gf::ui
