#include "glimmerfetch/ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>

namespace gf::ui {
namespace {

double channel(double c) {
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                          static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                          static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

// Asks the desktop's style for its icon when the icon is first drawn or measured.
class deferred_icon_engine : public QIconEngine {
 public:
  deferred_icon_engine(const QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
      : style_(style), which_(which), direction_(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  bool isNull() override { return icon().isNull(); }
  QIconEngine* clone() const override { return new deferred_icon_engine(*this); }

 private:
  const QIcon& icon() {
    if (!made_) {
      QStyleOption option;
      option.direction = direction_;
      icon_ = style_->standardIcon(which_, &option, nullptr);
      made_ = true;
    }
    return icon_;
  }

  const QStyle* style_;
  QStyle::StandardPixmap which_;
  Qt::LayoutDirection direction_;
  QIcon icon_;
  bool made_ = false;
};

const QColor designed_black(0x00, 0x00, 0x0A);
const QColor selection_orange(0xf1, 0xc1, 0x5e);

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool is_dark(const QPalette& palette) {
  return luminance(palette.color(QPalette::Window)) < luminance(palette.color(QPalette::WindowText));
}

QColor readable_on(const QColor& wanted, const QColor& background) {
  if (contrast_ratio(wanted, background) >= readable_contrast) return wanted;
  const QColor black(Qt::black), white(Qt::white);
  return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

grid_colours grid_colours_for(const QPalette& palette) {
  grid_colours g;
  g.selection = {Qt::black, selection_orange};
  if (!is_dark(palette)) {
    g.frame = QColor(0xc0, 0xc0, 0xc0);  // silver
    g.lines = QColor(0xeb, 0xed, 0xf1);
    g.cell = {Qt::black, Qt::white};
    return g;
  }
  const QColor base = palette.color(QPalette::Base);
  g.frame = palette.color(QPalette::Window);
  g.lines = mix(base, palette.color(QPalette::Text), 0.25);
  g.cell = {readable_on(palette.color(QPalette::Text), base), base};
  return g;
}

QStringList installed_families(const QStringList& wanted) {
  const QStringList known = QFontDatabase::families();
  QStringList found;
  for (const QString& family : wanted)
    if (known.contains(family, Qt::CaseInsensitive)) found << family;
  return found.isEmpty() ? wanted : found;
}

QString base_style_name(const QStyle& style) {
  const auto* proxy = qobject_cast<const QProxyStyle*>(&style);
  return proxy ? base_style_name(*proxy->baseStyle()) : style.name();
}

startup_style::startup_style() : QProxyStyle(QStyleFactory::create(base_style_name(*QApplication::style()))) {
  fusion_ = baseStyle()->name().compare("fusion", Qt::CaseInsensitive) == 0;
}

namespace {

// Qt's raster engine hands a fill or line of more than 95 pixel rows (a line counts a row per pixel) to
// its thread pool and waits for it; on a small machine the hand-overs cost more than the drawing, and the
// pool's threads are started for them. Fusion draws its scroll bar in such fills and a header section's
// top line as such a line. Drawn band by band into small pictures, the same pixels come from the
// window's thread alone.

// Whether `painter` puts a picture's pixels where a style would put its own. Fusion draws some parts
// into pictures of its own at the application's density, and at density 3 a header section's face
// differs by a shade with its width: so only at densities 1 and 2, the application's own.
bool draws_bands_alike(const QPainter& painter) {
  const qreal ratio = painter.device()->devicePixelRatio();
  return painter.paintEngine()->type() == QPaintEngine::Raster && painter.transform().isIdentity() &&
         painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
         (ratio == 1.0 || ratio == 2.0) && ratio == qApp->devicePixelRatio();
}

// A band's size in the painter's own pixels, where draws_bands_alike(painter).
int band_size(const QPainter& painter) {
  return startup_style::band_pixels / static_cast<int>(painter.device()->devicePixelRatio());
}

// Runs draw(band painter) into a picture of `band`, with the painter's state, and puts it in place.
template <class Draw>
void draw_band(QPainter& painter, const QRect& band, Draw draw) {
  const qreal ratio = painter.device()->devicePixelRatio();
  QImage picture(band.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter in_band(&picture);
  in_band.setRenderHints(painter.renderHints());
  in_band.setPen(painter.pen());
  in_band.setBrush(painter.brush());
  in_band.setFont(painter.font());
  in_band.translate(-band.topLeft());
  draw(&in_band);
  in_band.end();
  painter.drawImage(band.topLeft(), picture);
}

// A horizontal section whose face Fusion draws as a picture with every pixel opaque (as the palette's
// button and window colours are), then its closing lines at the right edge.
bool opaque_section(const QStyleOptionHeader& section) {
  const QPalette& p = section.palette;
  return section.orientation == Qt::Horizontal && p.button().style() == Qt::SolidPattern &&
         p.window().style() == Qt::SolidPattern && p.button().color().alpha() == 255 &&
         p.window().color().alpha() == 255;
}

}  // namespace

void startup_style::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
  // A painter's own clip is not one Fusion's scroll bar keeps to (it sets its own), so a clipped painter
  // draws the bar as before.
  if (control != CC_ScrollBar || !fusion_ || !draws_bands_alike(*painter) || painter->hasClipping() ||
      option->rect.height() <= band_size(*painter)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect whole = option->rect;
  const int rows = band_size(*painter);
  for (int top = whole.top(); top <= whole.bottom(); top += rows) {
    const QRect band(whole.left(), top, whole.width(), std::min(rows, whole.bottom() + 1 - top));
    draw_band(*painter, band,
              [&](QPainter* in_band) { QProxyStyle::drawComplexControl(control, option, in_band, widget); });
  }
}

void startup_style::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const auto* section = qstyleoption_cast<const QStyleOptionHeaderV2*>(option);
  if (element != CE_HeaderSection || section == nullptr || !fusion_ || !opaque_section(*section) ||
      !draws_bands_alike(*painter) || option->rect.width() <= band_size(*painter)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The last band holds the section's closing lines (the outline and a lighter line inside it); each
  // band before it is drawn as a section four pixels wider, so that those lines fall outside it (at
  // density 2 they reach half a pixel left of their column). The face's other columns are all alike.
  const QRect whole = option->rect;
  const int columns = band_size(*painter);
  const int last_left = whole.right() + 1 - columns;
  QStyleOptionHeaderV2 part = *section;
  const auto draw_part = [&](const QRect& band, int past_band) {
    part.rect = band.adjusted(0, 0, past_band, 0);
    draw_band(*painter, band,
              [&](QPainter* in_band) { QProxyStyle::drawControl(element, &part, in_band, widget); });
  };
  for (int left = whole.left(); left < last_left; left += columns)
    draw_part(QRect(left, whole.top(), std::min(columns, last_left - left), whole.height()), 4);
  draw_part(QRect(last_left, whole.top(), columns, whole.height()), 0);
}

QIcon startup_style::standardIcon(StandardPixmap which, const QStyleOption* option,
                                  const QWidget* widget) const {
  if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
    return QProxyStyle::standardIcon(which, option, widget);
  const Qt::LayoutDirection direction = option   ? option->direction
                                        : widget ? widget->layoutDirection()
                                                 : QGuiApplication::layoutDirection();
  return QIcon(new deferred_icon_engine(baseStyle(), which, direction));
}

// Over a fresh instance of the application's style: a proxy owns its base.
grid_style::grid_style(const grid_colours& colours)
    : QProxyStyle(QStyleFactory::create(base_style_name(*QApplication::style()))), colours_(colours) {}

void grid_style::apply(QWidget& grid, const grid_colours& colours) {
  colours_ = colours;
  QPalette palette = grid.palette();
  palette.setColor(QPalette::Base, colours.frame);
  palette.setColor(QPalette::Text, colours.cell.text);
  palette.setColor(QPalette::Highlight, colours.selection.background);
  palette.setColor(QPalette::HighlightedText, colours.selection.text);
  grid.setPalette(palette);
  grid.setStyle(this);
  grid.update();
}

int grid_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returned) const {
  if (hint == SH_Table_GridLineColor) return static_cast<int>(colours_.lines.rgba());
  return QProxyStyle::styleHint(hint, option, widget, returned);
}

void grid_style::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  if (element == CE_ItemViewItem) {
    if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        item != nullptr && item->backgroundBrush.style() == Qt::NoBrush) {
      QStyleOptionViewItem cell = *item;
      cell.backgroundBrush = colours_.cell.background;
      QProxyStyle::drawControl(element, &cell, painter, widget);
      return;
    }
  } else if (element == CE_ShapedFrame) {
    // The frame's shade follows the colour around the rows, as it does for any widget's background.
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
      QStyleOptionFrame around = *frame;
      around.palette.setColor(QPalette::Window, colours_.frame);
      QProxyStyle::drawControl(element, &around, painter, widget);
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

colour_pair about_text_colours(const QPalette& palette) {
  const QColor face = palette.color(QPalette::Button);
  const QColor text = is_dark(palette) ? palette.color(QPalette::ButtonText) : designed_black;
  return {readable_on(text, face), face};
}

glass_colours glass_colours_for(const QColor& top, const QColor& bottom) {
  const QColor white(Qt::white);
  const auto darkened = [](const QColor& c, double factor) {
    const QColor hsl = c.toHsl();
    // Stored as the 8-bit colour the style sheet will draw.
    return QColor(
        QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(hsl.lightnessF() * factor))
            .name());
  };
  // A little above the limit: the drawn gradient rounds each shade to 8 bits.
  constexpr double wanted = readable_contrast + 0.1;
  for (int percent = 100; percent > 0; --percent) {
    const QColor t = darkened(top, percent / 100.0), b = darkened(bottom, percent / 100.0);
    bool reads = true;
    for (int step = 0; step <= 10 && reads; ++step)
      reads = contrast_ratio(white, mix(t, b, step / 10.0)) >= wanted;
    if (reads) return {t, b, white};
  }
  return {Qt::black, Qt::black, white};
}

colour_pair link_colours(const QPalette& palette, QPalette::ColorRole role) {
  const QColor face = palette.color(role);
  QColor link = palette.color(QPalette::Link);
  if (contrast_ratio(link, face) < readable_contrast)
    link = luminance(face) < 0.18 ? QColor(0x8a, 0xb4, 0xf8) : QColor(0x00, 0x00, 0xcc);
  return {readable_on(link, face), face};
}

}  // namespace gf::ui
