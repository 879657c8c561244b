#include "glimmerfetch/ui/svg_picture.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "glimmerfetch/ui/drawn_pictures.h"

namespace gf::ui {
namespace {

// The pictures of `name` drawn at build time, or none.
std::vector<const drawn_picture*> drawn_of(const QString& name) {
  std::vector<const drawn_picture*> found;
  const QByteArray key = name.toLatin1();
  for (std::size_t i = 0; i < drawn_picture_count; ++i)
    if (std::strcmp(drawn_pictures[i].name, key.constData()) == 0) found.push_back(&drawn_pictures[i]);
  return found;
}

// Draws as Qt's own SVG icon engine does: the picture fitted into the size asked for, keeping its
// proportions, and the style's disabled or selected look made from the normal one. A size not drawn at
// build time is read through Qt's SVG image plugin, so the SVG library is loaded only then and not with
// the program.
class svg_engine final : public QIconEngine {
 public:
  svg_engine(QString file, std::vector<const drawn_picture*> prepared)
      : file_(std::move(file)), prepared_(std::move(prepared)) {}

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize fitted = prepared_.empty()
                       ? default_size()
                       : QSize(prepared_.front()->default_width, prepared_.front()->default_height);
    if (fitted.isEmpty()) return size;
    fitted.scale(size, Qt::KeepAspectRatio);
    return fitted;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize fitted = actualSize(size, mode, state);
    for (const drawn& d : drawn_)
      if (d.size == fitted && d.mode == mode) return d.pixmap;
    QPixmap result = QPixmap::fromImage(normal_image(fitted));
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

  QIconEngine* clone() const override { return new svg_engine(file_, prepared_); }
  QString key() const override { return QStringLiteral("gf_svg"); }
  bool isNull() override { return !QFile::exists(file_); }

 private:
  struct drawn {
    QSize size;
    QIcon::Mode mode;
    QPixmap pixmap;
  };

  QImage normal_image(const QSize& fitted) {
    for (const drawn_picture* p : prepared_)
      if (QSize(p->width, p->height) == fitted)
        return QImage(reinterpret_cast<const uchar*>(p->pixels), p->width, p->height,
                      QImage::Format_ARGB32_Premultiplied);
    QImageReader reader(file_, "svg");
    reader.setScaledSize(fitted);
    QImage image = reader.read();
    if (image.isNull()) {
      image = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  QSize default_size() {
    if (!default_size_) default_size_ = QImageReader(file_, "svg").size();
    return *default_size_;
  }

  QString file_;
  std::vector<const drawn_picture*> prepared_;  // drawn at build time
  std::optional<QSize> default_size_;
  std::vector<drawn> drawn_;  // a few sizes and modes per icon
};

}  // namespace

QIcon svg_picture(const QString& name) {
  return QIcon(new svg_engine(QStringLiteral(":/glimmerfetch/icons/%1.svg").arg(name), drawn_of(name)));
}

}  // namespace gf::ui
