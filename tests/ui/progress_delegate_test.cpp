// The grid's cells: the status cell's progress bar drawn from the percentage role, never from the cell's
// text; every other cell drawn as the style would draw it, to the pixel.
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

// How a cell is shown besides its text.
struct cell_look {
  int width = 80;
  bool selected = false;
  Qt::Alignment alignment = {};  // the default when none
  Qt::TextElideMode elide = Qt::ElideRight;
  bool whole_cell_selected = true;
  bool focused = false;
};

// The cell `text` (with `percent` in the role when given) as `delegate` paints it.
QImage painted(const QStyledItemDelegate& delegate, const QString& text, std::optional<int> percent,
               const cell_look& look = {}) {
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), text);
  if (percent) model.setData(model.index(0, 0), *percent, percent_role);
  if (look.alignment)
    model.setData(model.index(0, 0), QVariant::fromValue(look.alignment), Qt::TextAlignmentRole);
  QTableView view;  // gives the option its widget and style, as in the grid
  view.setModel(&model);
  view.setTextElideMode(look.elide);
  QFont font = view.font();
  font.setPointSize(8);
  view.setFont(font);
  QImage image(look.width, 20, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.rect = image.rect();
  option.widget = &view;
  option.font = font;
  option.fontMetrics = QFontMetrics(font);
  option.textElideMode = look.elide;
  option.showDecorationSelected = look.whole_cell_selected;  // as a table view has it
  if (look.selected) option.state |= QStyle::State_Selected;
  if (look.focused) option.state |= QStyle::State_HasFocus;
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

TEST(TextDelegate, DrawsEveryTextCellAsTheStyleDoes) {
  const text_delegate ours;
  const QStyledItemDelegate style;
  const QString long_title = "How to bake sourdough bread at home (complete guide) #1234";
  const struct {
    const char* name;
    QString text;
    cell_look look;
  } cases[] = {
      {"short", "Done", {}},
      {"empty", "", {}},
      {"cut at the right", long_title, {120}},
      {"cut in the middle", long_title, {120, false, {}, Qt::ElideMiddle}},
      {"just fits", "2047.99 MB", {80}},
      {"selected", long_title, {120, true}},
      {"selected in its text only", long_title, {120, true, {}, Qt::ElideRight, false}},
      {"current, with the focus frame", long_title, {120, true, {}, Qt::ElideRight, true, true}},
      {"right-aligned", "45.0 MB", {80, false, Qt::AlignRight | Qt::AlignVCenter}},
      {"centred and cut", long_title, {90, false, Qt::AlignCenter}},
      {"other scripts", QString::fromUtf8("Ночной поезд 夜行列車 ملف"), {120}},
      {"right-to-left", QString::fromUtf8("ملف الفيديو النهائي"), {60}},
      {"a line break", "two\nlines", {80}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(painted(ours, c.text, std::nullopt, c.look) == painted(style, c.text, std::nullopt, c.look))
        << c.name;
  // And a progress cell without its role is a text cell.
  const progress_delegate bar(percent_role);
  EXPECT_TRUE(painted(bar, long_title, std::nullopt, {120}) ==
              painted(style, long_title, std::nullopt, {120}));
}

}  // namespace
}  // namespace gf::ui
