#include "glimmerfetch/ui/About.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QUrl>

#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {

namespace {

constexpr QSize banner_size(332, 159);

// The banner drawn at the screen's pixel density, so it stays sharp on a scaled desktop.
QPixmap banner(qreal ratio) {
  QPixmap picture(banner_size * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/glimmerfetch/icons/banner.svg"));
  QPainter painter(&picture);
  renderer.render(&painter, QRectF(QPointF(0, 0), banner_size));
  return picture;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle("About");
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setAccessibleName("GlimmerFetch");
  Image1->setGeometry(QRect(QPoint(24, 8), banner_size));
  Image1->setPixmap(banner(devicePixelRatioF()));

  ParamLabel1 = new QLabel(this);
  ParamLabel1->setObjectName("ParamLabel1");
  ParamLabel1->setGeometry(40, 184, 313, 65);
  ParamLabel1->setAutoFillBackground(true);
  ParamLabel1->setBackgroundRole(QPalette::Button);
  ParamLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ParamLabel1->setWordWrap(true);
  ParamLabel1->setTextFormat(Qt::RichText);
  ParamLabel1->setText(
      "<span style=\"font-family: Tahoma, sans-serif; font-size: 10pt; color: #00000A;\">"
      "<b style=\"white-space: nowrap;\">The Youtube video downloader.</b> "
      "<b style=\"white-space: nowrap;\">Version 1.0.1</b><br></span>");
  ParamLabel1->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
  connect(ParamLabel1, &QLabel::linkActivated, this, [this](const QString& target) { ParamLabel1ParamClick(target); });

  setFixedSize(385, 266);
}

void TAboutForm::ParamLabel1ParamClick(const QString& target) {
  open_on_desktop(this, QUrl(target), target);
}

}  // namespace gf::ui
