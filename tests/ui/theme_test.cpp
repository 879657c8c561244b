// The designed look under the desktop's theme: every designed text measured against what it is drawn on,
// on a light and on a dark palette, and nothing clipped when the desktop's font is 14 pt.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "glimmerfetch/downloading/task_desktop.h"
#include "glimmerfetch/ui/About.h"
#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Option.h"
#include "glimmerfetch/ui/Pick_form.h"
#include "glimmerfetch/ui/Search_form.h"
#include "glimmerfetch/ui/Select.h"
#include "glimmerfetch/ui/help_window.h"
#include "glimmerfetch/ui/program.h"
#include "glimmerfetch/ui/theme.h"
#include "tests/ui/program_fixture.h"

namespace gf::ui {
namespace {

// A dark theme as desktops ship them, with a link colour too dark for its windows.
QPalette dark_palette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
  p.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
  p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
  p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x1a, 0x3a, 0x8a));
  p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  return p;
}

// The contrast of what is drawn in `area` of `picture`: the commonest colour there is the background,
// the pixel farthest from it the text.
double measured_contrast(const QImage& picture, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect inside = area.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
  if (counts.empty()) return 0;
  QRgb background = counts.begin()->first;
  for (const auto& [colour, n] : counts)
    if (n > counts[background]) background = colour;
  double best = 1;
  for (const auto& [colour, n] : counts)
    best = std::max(best, contrast_ratio(QColor(colour), QColor(background)));
  return best;
}

struct desktop {
  const char* name;
  QPalette palette;
};
std::vector<desktop> desktops() {
  return {{"light", QPalette(Qt::white, QColor(0xef, 0xef, 0xef))}, {"dark", dark_palette()}};
}

// Where a push button draws its caption.
QRect caption_area(const QPushButton* b) {
  const QRect text = b->fontMetrics().boundingRect(b->text());
  return QRect(QPoint(0, 0), text.size() + QSize(4, 2))
      .translated(b->rect().center() - QPoint(text.width() / 2 + 2, text.height() / 2 + 1));
}

class ThemeTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    saved_palette_ = QApplication::palette();
    saved_font_ = QApplication::font();
    write_file(path("glimmerfetch.lst"), "aaaaaaaaaaa/First clip with a long title/done/1.51 KB\n");
  }
  void TearDown() override {
    ProgramTest::TearDown();
    QApplication::setPalette(saved_palette_);
    QApplication::setFont(saved_font_);
  }
  program_windows& start() { return open_windows(); }
  void fill_dialogs() {
    format_offer offer;
    offer.lines = {"video:webm , vp8.0,+vorbis , 1280x720", "video:mp4 , avc1.64001F,+mp4a.40.2 , 1280x720"};
    offer.title = "A generated clip";
    offer.length_line = "Time: 2.5 Minutes";
    windows_->select().fill(offer);
    windows_->pick().set_results({{"aaaaaaaaaaa", "First result"}, {"bbbbbbbbbbb", "Second result"}});
  }

  QPalette saved_palette_;
  QFont saved_font_;
};

TEST_F(ThemeTest, EveryDesignedTextReadsOnLightAndDarkDesktops) {
  for (const auto& desktop : desktops()) {
    QApplication::setPalette(desktop.palette);
    program_windows& w = start();
    fill_dialogs();
    QTableView& grid = *w.main.AdvStringGrid1;
    const QRect cell = grid.visualRect(grid.model()->index(0, 1));
    TAboutForm about;  // the window makes its own only when asked for it

    struct pair {
      const char* name;
      std::function<QImage()> draw;
      std::function<QRect()> area;
    };
    QLabel* line = w.pick().lines().front();
    help_window help;
    help.Page->setHtml("<p><a href=\"adding.htm\">Adding a video</a></p>");
    help.show();
    const std::vector<pair> pairs = {
        {"grid cell", [&] { return grid.viewport()->grab().toImage(); }, [&] { return cell; }},
        {"selected grid cell",
         [&] {
           grid.selectRow(0);
           QImage shot = grid.viewport()->grab().toImage();
           grid.clearSelection();
           return shot;
         },
         [&] { return cell; }},
        {"about text", [&] { return about.ParamLabel1->grab().toImage(); },
         [&] { return about.ParamLabel1->rect(); }},
        {"format dialog's OK", [&] { return w.select().OK->grab().toImage(); },
         [&] { return caption_area(w.select().OK); }},
        {"search's Go Search", [&] { return w.search().Go->grab().toImage(); },
         [&] { return caption_area(w.search().Go); }},
        {"options' Apply", [&] { return w.option().Apply->grab().toImage(); },
         [&] { return caption_area(w.option().Apply); }},
        {"result picker's pointed-at line",
         [&] {
           w.pick().show();
           w.pick().LabelMouseMove(line, line->rect().center());
           return line->grab().toImage();
         },
         [&] { return line->rect(); }},
        {"a link in the help window", [&] { return help.Page->viewport()->grab().toImage(); },
         [&] {
           const QFontMetrics m(help.Page->font());
           return QRect(0, 0, m.horizontalAdvance("Adding a video") + 16, m.height() + 16);
         }},
        {"format dialog's length label", [&] { return w.select().Label2->grab().toImage(); },
         [&] { return w.select().Label2->rect(); }},
    };
    for (const pair& p : pairs) {
      const QImage shot = p.draw();
      EXPECT_GE(measured_contrast(shot, p.area()), readable_contrast) << desktop.name << ": " << p.name;
    }
    if (std::string(desktop.name) == "dark") {
      // The grid is no bright block on a dark desktop.
      const QImage shot = grid.viewport()->grab().toImage();
      EXPECT_LT(QColor(shot.pixel(cell.left() + 2, cell.top() + 2)).lightness(), 128);
    }
    w.pick().hide();
    windows_.reset();
  }
}

// The glass buttons keep their designed white captions, and white reads at 4.5:1 on every pixel of the
// face behind the caption, on any desktop.
TEST_F(ThemeTest, GlassButtonsKeepWhiteCaptionsThatRead) {
  for (const auto& desktop : desktops()) {
    QApplication::setPalette(desktop.palette);
    program_windows& w = start();
    for (QPushButton* button : {w.select().OK, w.search().Go, w.option().Apply}) {
      SCOPED_TRACE(std::string(desktop.name) + ": " + button->objectName().toStdString());
      const QRect area = caption_area(button);
      const QImage shot = button->grab().toImage();
      const QString caption = button->text();
      button->setText(QString());
      const QImage face = button->grab().toImage();
      button->setText(caption);
      ASSERT_EQ(shot.size(), face.size());
      double least = 21;
      double farthest = 0;
      QColor text;  // the caption's own colour: of the pixels it covers, the one farthest from the face
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          const QColor behind(face.pixel(x, y));
          least = std::min(least, contrast_ratio(Qt::white, behind));
          const double ratio = contrast_ratio(QColor(shot.pixel(x, y)), behind);
          if (shot.pixel(x, y) != face.pixel(x, y) && ratio > farthest) {
            farthest = ratio;
            text = QColor(shot.pixel(x, y));
          }
        }
      }
      EXPECT_GE(std::min({text.red(), text.green(), text.blue()}), 0xf0) << text.name().toStdString();
      EXPECT_GE(least, readable_contrast);
    }
    windows_.reset();
  }
}

// With the desktop's font at 14 pt, every caption and text of the dialogs fits in its control and every
// control in its window.
TEST_F(ThemeTest, NothingIsClippedWithA14PointFont) {
  QFont large = QApplication::font();
  large.setPointSize(14);
  QApplication::setFont(large);
  program_windows& w = start();
  fill_dialogs();
  TAboutForm about(&w.main);
  const std::vector<QWidget*> windows = {&w.down(),   &w.select(), &w.option(), &w.confirm(),
                                         &w.search(), &w.pick(),   &about};
  for (QWidget* window : windows) {
    window->ensurePolished();
    const std::string name = window->objectName().toStdString();
    for (QWidget* child : window->findChildren<QWidget*>()) {
      if (child->isHidden() || child->parentWidget() == nullptr || child->windowType() != Qt::Widget)
        continue;
      const std::string what = name + "/" + child->objectName().toStdString();
      if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_")) {
        EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry()))
            << what << " lies outside its parent";
      }
      const bool captioned =
          qobject_cast<QAbstractButton*>(child) != nullptr ||
          (qobject_cast<QLabel*>(child) != nullptr && !static_cast<QLabel*>(child)->wordWrap() &&
           static_cast<QLabel*>(child)->pixmap().isNull());
      if (captioned) {
        EXPECT_GE(child->width(), child->sizeHint().width()) << what << " cuts its caption";
        EXPECT_GE(child->height(), child->fontMetrics().height()) << what << " cuts its caption";
      }
      if (qobject_cast<QLineEdit*>(child) != nullptr || qobject_cast<QComboBox*>(child) != nullptr) {
        EXPECT_GE(child->height(), child->fontMetrics().height() + 4) << what << " cuts its text";
      }
    }
  }
}

// The overflow arrows are read late but must be the desktop's own, in either direction, at every size.
TEST(StartupStyleTest, OverflowArrowsAreTheDesktopsOwn) {
  const startup_style style;
  const QStyle& desktop = *style.baseStyle();
  for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                           QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      QStyleOption option;
      option.direction = direction;
      const QIcon late = style.standardIcon(which, &option, nullptr);
      const QIcon own = desktop.standardIcon(which, &option, nullptr);
      ASSERT_FALSE(late.isNull());
      EXPECT_EQ(late.availableSizes(), own.availableSizes());
      for (const int size : {8, 16, 32}) {
        SCOPED_TRACE(testing::Message() << which << ' ' << direction << ' ' << size);
        EXPECT_EQ(late.pixmap(QSize(size, size)).toImage(), own.pixmap(QSize(size, size)).toImage());
        EXPECT_EQ(late.pixmap(QSize(size, size), 2.0).toImage(),
                  own.pixmap(QSize(size, size), 2.0).toImage());
      }
    }
  }
  EXPECT_EQ(base_style_name(style), QApplication::style()->name());
}

// A scroll bar whose drawing options the test can read, hovered or pressed parts included.
class option_bar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;
  QStyleOptionSlider option() const {
    QStyleOptionSlider o;
    initStyleOption(&o);
    o.subControls = QStyle::SC_All;
    return o;
  }
};

// What draw(painter) leaves over a coloured background (as a window's backing store holds one) of `size`
// at density `ratio`, through a painter clipped to `clip` unless that is null.
template <class Draw>
QImage drawn_over_colour(QSize size, qreal ratio, const QRect& clip, Draw draw) {
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(200, 30, 160));
  QPainter painter(&image);
  if (!clip.isNull()) painter.setClipRect(clip);
  draw(painter);
  return image;
}

QImage drawn_bar(const QStyle& style, const QStyleOptionSlider& option, const QWidget& bar, qreal ratio,
                 const QRect& clip = {}) {
  return drawn_over_colour(option.rect.size(), ratio, clip, [&](QPainter& painter) {
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
  });
}

// A tall bar is drawn in bands of rows: every state the program's bars take must keep the desktop's
// pixels, where bands meet too.
TEST(StartupStyleTest, ScrollBarsKeepTheDesktopsPixels) {
  const startup_style style;
  const QStyle& desktop = *style.baseStyle();
  const struct {
    const char* name;
    Qt::Orientation orientation;
    QSize size;
    int maximum;  // 0: nothing to scroll
    int value;
  } bars[] = {
      {"the grid's, a long list", Qt::Vertical, {17, 401}, 10000, 5000},
      {"the grid's, nothing to scroll", Qt::Vertical, {17, 401}, 0, 0},
      {"at the end, bands of whole rows", Qt::Vertical, {17, 256}, 100, 100},
      {"shorter than a band", Qt::Vertical, {17, 40}, 100, 50},
      {"horizontal", Qt::Horizontal, {333, 17}, 100, 50},
  };
  const struct {
    const char* name;
    QStyle::SubControls active;
    QStyle::State extra;
  } states[] = {
      {"at rest", QStyle::SC_None, {}},
      {"slider hovered", QStyle::SC_ScrollBarSlider, QStyle::State_MouseOver},
      {"slider dragged", QStyle::SC_ScrollBarSlider, QStyle::State_Sunken},
      {"arrow pressed", QStyle::SC_ScrollBarAddLine, QStyle::State_Sunken},
  };
  const QPalette dark = dark_palette();
  for (const auto& b : bars) {
    option_bar bar(b.orientation);
    bar.resize(b.size);
    bar.setRange(0, b.maximum);
    bar.setPageStep(20);
    bar.setValue(b.value);
    for (const bool enabled : {true, false}) {
      bar.setEnabled(enabled);
      for (const auto& [palette_name, palette] :
           {std::pair{"light", QApplication::palette()}, std::pair{"dark", dark}}) {
        bar.setPalette(palette);
        for (const auto& s : states) {
          QStyleOptionSlider option = bar.option();
          option.activeSubControls = s.active;
          option.state |= s.extra;
          for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << b.name << ", " << s.name << (enabled ? "" : ", disabled")
                                            << ", " << palette_name << ", density " << ratio);
            EXPECT_TRUE(drawn_bar(style, option, bar, ratio) == drawn_bar(desktop, option, bar, ratio));
          }
        }
      }
    }
  }
  // Through a painter with a clip of its own, which Fusion does not keep to: still the desktop's pixels.
  option_bar bar(Qt::Vertical);
  bar.resize(17, 401);
  bar.setRange(0, 10000);
  bar.setValue(5000);
  for (const QRect clip : {QRect(0, 50, 17, 100), QRect(0, 300, 17, 200), QRect(0, 500, 17, 10)}) {
    SCOPED_TRACE(testing::Message() << "clipped to rows " << clip.top() << " to " << clip.bottom());
    EXPECT_TRUE(drawn_bar(style, bar.option(), bar, 1.0, clip) ==
                drawn_bar(desktop, bar.option(), bar, 1.0, clip));
  }
}

// A section with room right of it, where a closing line drawn past it would show.
QImage drawn_section(const QStyle& style, const QStyleOptionHeaderV2& option, qreal ratio,
                     const QRect& clip = {}) {
  const QSize room(option.rect.right() + 10, option.rect.bottom() + 4);
  return drawn_over_colour(room, ratio, clip, [&](QPainter& painter) {
    style.drawControl(QStyle::CE_HeaderSection, &option, &painter, nullptr);
  });
}

// A wide section is drawn in bands of columns: every width, state and density keeps the desktop's pixels,
// where bands meet and at the closing line too, and so does a header's painter clipped to its section.
TEST(StartupStyleTest, HeaderSectionsKeepTheDesktopsPixels) {
  const startup_style style;
  const QStyle& desktop = *style.baseStyle();
  const struct {
    const char* name;
    QStyle::State extra;
    bool drag_target;
    Qt::LayoutDirection direction;
  } states[] = {
      {"at rest", {}, false, Qt::LeftToRight},
      {"hovered", QStyle::State_MouseOver, false, Qt::LeftToRight},
      {"pressed", QStyle::State_Sunken, false, Qt::LeftToRight},
      {"sorted by", QStyle::State_On, false, Qt::LeftToRight},
      {"a drag's target", {}, true, Qt::LeftToRight},
      {"right to left", {}, false, Qt::RightToLeft},
  };
  const QPalette dark = dark_palette();
  const auto section = [](int width, const QPalette& palette, bool enabled) {
    QStyleOptionHeaderV2 option;
    option.rect = QRect(3, 2, width, 22);
    option.palette = palette;
    option.orientation = Qt::Horizontal;
    option.state = QStyle::State_Raised | QStyle::State_Horizontal;
    if (enabled) option.state |= QStyle::State_Enabled | QStyle::State_Active;
    option.position = QStyleOptionHeader::Middle;
    option.text = "Title";
    return option;
  };
  // Narrower than a band, a band, a band and a column, the grid's title column, bands of whole columns.
  for (const int width : {40, 64, 65, 129, 381, 256}) {
    for (const auto& [palette_name, palette] :
         {std::pair{"light", QApplication::palette()}, std::pair{"dark", dark}}) {
      for (const bool enabled : {true, false}) {
        for (const auto& s : states) {
          QStyleOptionHeaderV2 option = section(width, palette, enabled);
          option.state |= s.extra;
          option.isSectionDragTarget = s.drag_target;
          option.direction = s.direction;
          for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << width << " wide, " << s.name << (enabled ? "" : ", disabled")
                                            << ", " << palette_name << ", density " << ratio);
            EXPECT_TRUE(drawn_section(style, option, ratio) == drawn_section(desktop, option, ratio));
          }
        }
      }
    }
  }
  const QStyleOptionHeaderV2 option = section(381, QApplication::palette(), true);
  for (const QRect clip : {option.rect, QRect(70, 0, 100, 30), QRect(0, 10, 500, 5)}) {
    SCOPED_TRACE(testing::Message() << "clipped to " << clip.x() << ',' << clip.y() << ' ' << clip.width()
                                    << 'x' << clip.height());
    EXPECT_TRUE(drawn_section(style, option, 1.0, clip) == drawn_section(desktop, option, 1.0, clip));
  }
}

// Families the system lacks are left out, and the face drawn stays the one the full list resolves to.
TEST(InstalledFamiliesTest, LeavesOutOnlyWhatTheSystemLacks) {
  const QString present = QFontDatabase::families().value(0);
  ASSERT_FALSE(present.isEmpty());
  const QString absent = "No Such Family Anywhere";
  const struct {
    QStringList wanted, kept;
  } cases[] = {
      {{absent, present}, {present}},
      {{present, absent}, {present}},
      {{absent}, {absent}},  // none is there: the font lookup's own fallback decides, as before
  };
  for (const auto& c : cases)
    EXPECT_EQ(installed_families(c.wanted), c.kept) << c.wanted.join(", ").toStdString();

  for (const bool bold : {false, true}) {
    QFont designed;
    designed.setFamilies({"Tahoma", "DejaVu Sans"});
    designed.setPointSize(8);
    designed.setBold(bold);
    QFont trimmed = designed;
    trimmed.setFamilies(installed_families(designed.families()));
    EXPECT_EQ(QFontInfo(trimmed).family(), QFontInfo(designed).family());
    EXPECT_EQ(QFontInfo(trimmed).styleName(), QFontInfo(designed).styleName());
  }
}

}  // namespace
}  // namespace gf::ui
