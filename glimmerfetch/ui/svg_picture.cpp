#include "glimmerfetch/ui/svg_picture.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <memory>
#include <utility>
#include <vector>

namespace gf::ui {
namespace {

// Draws as Qt's own SVG icon engine does: the picture fitted into the size asked for, keeping its
// proportions, and the style's disabled or selected look made from the normal one.
class svg_engine final : public QIconEngine {
 public:
  explicit svg_engine(QString file) : file_(std::move(file)) {}

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize fitted = renderer().defaultSize();
    if (fitted.isEmpty()) return size;
    fitted.scale(size, Qt::KeepAspectRatio);
    return fitted;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize fitted = actualSize(size, mode, state);
    for (const drawn& d : drawn_)
      if (d.size == fitted && d.mode == mode) return d.pixmap;
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer().render(&painter);
    painter.end();
    QPixmap result = QPixmap::fromImage(std::move(image));
    if (mode != QIcon::Normal) {
      QStyleOption option;
      option.palette = QGuiApplication::palette();
      result = QApplication::style()->generatedIconPixmap(mode, result, &option);
    }
    drawn_.push_back({fitted, mode, result});
    return result;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QSize size = rect.size();
    if (painter->device() != nullptr) size *= painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(size, mode, state));
  }

  QIconEngine* clone() const override { return new svg_engine(file_); }
  QString key() const override { return QStringLiteral("gf_svg"); }
  bool isNull() override { return !QFile::exists(file_); }

 private:
  struct drawn {
    QSize size;
    QIcon::Mode mode;
    QPixmap pixmap;
  };

  QSvgRenderer& renderer() {
    if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(file_);
    return *renderer_;
  }

  QString file_;
  std::unique_ptr<QSvgRenderer> renderer_;
  std::vector<drawn> drawn_;  // a few sizes and modes per icon
};

}  // namespace

QIcon svg_picture(const QString& name) {
  return QIcon(new svg_engine(QStringLiteral(":/glimmerfetch/icons/%1.svg").arg(name)));
}

}  // namespace gf::ui
