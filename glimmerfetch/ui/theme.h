// The designed colours, kept on a light desktop and made readable on a dark one: wherever a text colour
// is set, its background is set too, and every such pair keeps a contrast ratio of at least 4.5:1.
#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>
#include <QString>

namespace gf::ui {

// The contrast ratio of two colours as accessibility guidelines define it, from 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);
inline constexpr double readable_contrast = 4.5;

// Whether the desktop's palette draws dark windows with light text.
bool is_dark(const QPalette& palette);

// `wanted` when it reads on `background`; else black or white, whichever reads better.
QColor readable_on(const QColor& wanted, const QColor& background);

// A text colour and the background it is drawn on.
struct colour_pair {
  QColor text;
  QColor background;
};

// The task grid: the designed silver frame, white cells with black text and the orange selection on a
// light desktop; on a dark one the desktop's own base and text colours, the selection kept.
struct grid_colours {
  QColor frame;  // around and below the rows
  QColor lines;
  colour_pair cell;
  colour_pair selection;
};
grid_colours grid_colours_for(const QPalette& palette);

// Draws the task grid in its colours over the desktop's style: the palette gives the text, the selection
// and the room below the rows; this adds what a palette cannot say (the cells, the lines, the frame). A
// style sheet would look the same but costs start-up time, re-polishing every widget under it.
class grid_style : public QProxyStyle {
 public:
  explicit grid_style(const grid_colours& colours);
  // The colours for `grid`, set on its palette and kept here for what the palette does not hold.
  void apply(QWidget& grid, const grid_colours& colours);

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;

 private:
  grid_colours colours_;
};

// The desktop's style, except that the menu bar's and the toolbar's overflow arrows are read when first
// drawn: Qt reads them from PNG files through every image plug-in it can load, which costs start-up time
// for arrows shown only in a window too narrow for its menus. A tall Fusion scroll bar and a wide Fusion
// header section are drawn in bands, with the same pixels.
class startup_style : public QProxyStyle {
 public:
  startup_style();
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;

  static constexpr int band_pixels = 64;  // device pixels across a band of a long drawing, drawn apart

 private:
  bool fusion_ = false;
};

// The families of `wanted` that this system has, in their order; all of `wanted` when it has none of
// them. Asking for a family the system lacks makes the font lookup search the system's fallbacks before
// it tries the next one, a cost paid at start-up for a face that is not drawn anyway.
QStringList installed_families(const QStringList& wanted);

// The name of the desktop's style under `style`, a proxy or not.
QString base_style_name(const QStyle& style);

// The about box's text: the designed near-black on the button face, or the desktop's pair on a dark one.
colour_pair about_text_colours(const QPalette& palette);

// A glass button's face fading from `top` to `bottom` under its white caption.
struct glass_colours {
  QColor top;
  QColor bottom;
  QColor caption;
};
// The designed face from `top` to `bottom`, darkened (hue and saturation kept, both ends alike) only as
// far as the white caption needs to read on every shade of it. The palette has no say: the face is drawn
// by the button itself.
glass_colours glass_colours_for(const QColor& top, const QColor& bottom);

// A link drawn on the palette's `face` (the window's face, or the base of a text view): the desktop's
// link colour where it reads there; some dark themes keep a dark blue that does not.
colour_pair link_colours(const QPalette& palette, QPalette::ColorRole face);
// The pointed-at line of the result picker, drawn as a link on the dialog's face.
inline colour_pair hot_line_colours(const QPalette& palette) {
  return link_colours(palette, QPalette::Window);
}

}  // namespace gf::ui
