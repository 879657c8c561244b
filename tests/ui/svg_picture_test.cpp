// Our lazily drawn icons against Qt's own SVG icon engine on the same files: the same pixels at every
// size, proportion, mode and pixel density the windows use.
#include "glimmerfetch/ui/svg_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace gf::ui {
namespace {

QIcon qt_icon(const char* name) { return QIcon(QStringLiteral(":/glimmerfetch/icons/%1.svg").arg(name)); }

// The icon painted into a transparent square of `side` logical pixels at density `ratio`.
QImage painted(const QIcon& icon, int side, qreal ratio, QIcon::Mode mode) {
  QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon.paint(&painter, QRect(0, 0, side, side), Qt::AlignCenter, mode);
  return image;
}

TEST(SvgPicture, DrawsAsQtsOwnSvgIconEngine) {
  const struct {
    const char* name;
    QSize size;
  } cases[] = {
      {"new", {26, 26}},         // toolbar
      {"folder", {16, 16}},      // menus and folder buttons
      {"toolbar", {557, 34}},    // the toolbar's banner, far from square
      {"glimmerfetch", {64, 64}},
  };
  ASSERT_FALSE(qt_icon("new").isNull()) << "Qt's SVG icon engine is not installed";
  for (const auto& c : cases) {
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.size.width() << "x" << c.size.height()
                                      << " mode " << mode);
      const QIcon ours = svg_picture(c.name), theirs = qt_icon(c.name);
      EXPECT_EQ(ours.actualSize(c.size, mode), theirs.actualSize(c.size, mode));
      EXPECT_TRUE(ours.pixmap(c.size, mode).toImage() == theirs.pixmap(c.size, mode).toImage());
      for (const qreal ratio : {1.0, 2.0})
        EXPECT_TRUE(painted(ours, c.size.height(), ratio, mode) == painted(theirs, c.size.height(), ratio, mode))
            << "painted at density " << ratio;
    }
  }
}

TEST(SvgPicture, OnlyAMissingPictureIsNull) {
  EXPECT_FALSE(svg_picture("new").isNull());
  EXPECT_TRUE(svg_picture("no-such-picture").isNull());
}

}  // namespace
}  // namespace gf::ui
