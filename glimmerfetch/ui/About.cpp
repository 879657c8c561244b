#include "glimmerfetch/ui/About.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/theme.h"

namespace gf::ui {

namespace {

constexpr QSize banner_size(332, 159);

// The banner drawn at the screen's pixel density, so it stays sharp on a scaled desktop.
QPixmap banner(qreal ratio) {
  // Through Qt's SVG image plugin: the SVG library is loaded when the box first opens, not with the program.
  QImageReader reader(QStringLiteral(":/glimmerfetch/icons/banner.svg"), "svg");
  reader.setScaledSize(banner_size * ratio);
  QPixmap picture = QPixmap::fromImage(reader.read());
  if (picture.isNull()) {
    picture = QPixmap(banner_size * ratio);
    picture.fill(Qt::transparent);
  }
  picture.setDevicePixelRatio(ratio);
  return picture;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle(tr("About"));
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
  ParamLabel1->setBackgroundRole(QPalette::Window);
  ParamLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ParamLabel1->setWordWrap(true);
  ParamLabel1->setTextFormat(Qt::RichText);
  apply_text_colours();
  ParamLabel1->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
  connect(ParamLabel1, &QLabel::linkActivated, this, [this](const QString& target) { ParamLabel1ParamClick(target); });

  setFixedSize(385, 266);
}

void TAboutForm::apply_text_colours() {
  // The text's colour and the face it lies on are set together, so a dark theme cannot leave
  // near-black text on a dark face.
  const colour_pair colours = about_text_colours(QGuiApplication::palette());
  QPalette face = ParamLabel1->palette();
  face.setColor(QPalette::Window, colours.background);
  face.setColor(QPalette::WindowText, colours.text);
  ParamLabel1->setPalette(face);
  ParamLabel1->setText(
      QStringLiteral("<span style=\"font-family: Tahoma, sans-serif; font-size: 10pt; color: %1;\">"
                     "<b style=\"white-space: nowrap;\">%2</b> "
                     "<b style=\"white-space: nowrap;\">%3</b><br></span>")
          .arg(colours.text.name(), tr("The Youtube video downloader.").toHtmlEscaped(),
               tr("Version %1").arg(QStringLiteral(GF_VERSION)).toHtmlEscaped()));
}

void TAboutForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) apply_text_colours();
  QDialog::changeEvent(event);
}

void TAboutForm::ParamLabel1ParamClick(const QString& target) {
  open_on_desktop(this, QUrl(target), target);
}

}  // namespace gf::ui
