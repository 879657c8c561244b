// The about box: the banner, the two bold phrases, and links that open from the mouse or the keyboard.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include "glimmerfetch/ui/About.h"

namespace {

using gf::ui::TAboutForm;

TEST(AboutForm, ShowsTheBannerAndTheVersion) {
  TAboutForm form;
  EXPECT_EQ(form.windowTitle(), "About");
  EXPECT_EQ(form.minimumSize(), QSize(385, 266));
  EXPECT_EQ(form.maximumSize(), QSize(385, 266));

  EXPECT_EQ(form.Image1->geometry(), QRect(24, 8, 332, 159));
  const QPixmap banner = form.Image1->pixmap();
  ASSERT_FALSE(banner.isNull());
  EXPECT_EQ(banner.deviceIndependentSize().toSize(), QSize(332, 159));
  const QImage image = banner.toImage();
  EXPECT_NE(image.pixel(2, 2), image.pixel(image.width() / 2, image.height() / 2)) << "a drawn picture, not a plain area";
  EXPECT_FALSE(form.Image1->accessibleName().isEmpty());

  EXPECT_EQ(form.ParamLabel1->geometry(), QRect(40, 184, 313, 65));
  QTextDocument text;
  text.setHtml(form.ParamLabel1->text());
  EXPECT_EQ(text.toPlainText().trimmed(), "The Youtube video downloader. Version " GF_VERSION);
  // Both phrases bold, in colour #00000A at 10 points.
  int bold_phrases = 0;
  for (auto it = text.begin().begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.text().trimmed().isEmpty()) continue;
    EXPECT_EQ(fragment.charFormat().fontWeight(), QFont::Bold) << fragment.text().toStdString();
    EXPECT_EQ(fragment.charFormat().foreground().color(), QColor("#00000A"));
    EXPECT_EQ(fragment.charFormat().fontPointSize(), 10);
    ++bold_phrases;
  }
  EXPECT_EQ(bold_phrases, 2);
  // The text fits its label.
  form.show();
  EXPECT_LE(form.ParamLabel1->heightForWidth(313), 65);
}

// Records what the about box asks the desktop to open, in place of a browser.
class url_recorder : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { opened.push_back(url.toString()); }

 public:
  std::vector<QString> opened;
};

TEST(AboutForm, ALinkOpensFromTheMouseAndTheKeyboard) {
  url_recorder recorder;
  QDesktopServices::setUrlHandler("gftest", &recorder, "open");
  TAboutForm form;
  EXPECT_TRUE(form.ParamLabel1->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard));
  EXPECT_TRUE(form.ParamLabel1->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));

  form.ParamLabel1->setText(form.ParamLabel1->text() + "<a href=\"gftest:help\">Help</a>");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // As a keyboard user: Tab onto the link, Enter.
  form.ParamLabel1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.ParamLabel1, Qt::Key_Tab);
  QTest::keyClick(form.ParamLabel1, Qt::Key_Return);
  EXPECT_EQ(recorder.opened, std::vector<QString>{"gftest:help"});

  form.ParamLabel1ParamClick("gftest:other");
  EXPECT_EQ(recorder.opened.back(), "gftest:other");
  QDesktopServices::unsetUrlHandler("gftest");
}

}  // namespace

#include "about_test.moc"
