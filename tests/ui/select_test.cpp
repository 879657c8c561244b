// The format selection dialog through its real widgets: the proposed file name of each stream, the title
// box's "?" replacement, the refusal without a pick, the hand-back, and the folder list's rules.
#include "glimmerfetch/ui/Select.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "glimmerfetch/parsing/Parser.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/modal_script.h"

namespace gf::ui {
namespace {

using test::modal_script;

const std::vector<std::string> stream_lines = {
    "video:webm , vp8.0, vorbis , 640x360",
    "video:mp4 , avc1.42001E, mp4a.40.2 , 640x360",
    "video:x-flv , 320x240",
    "video:3gpp , mp4v.20.3, mp4a.40.2 , 176x144",
};

class SelectTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    settings_.set_save_folder({macro_none, folder});
    form_.browse_folder = [this](QWidget* owner, const QString& title) {
      browsed_.push_back({owner, title});
      return next_folder_;
    };
  }

  void fill(const std::string& title) { form_.fill({stream_lines, title, "Time: 2.5 Minutes"}); }

  // Picks line `index` of Choice with the pointer, in its drop-down list.
  void pick(int index) {
    form_.Choice->showPopup();
    QAbstractItemView* view = form_.Choice->view();
    const QRect line = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, line.center());
  }

  // Shows the dialog modally with `step` acting on it; true when it was accepted.
  bool show_with(modal_script::step step) {
    modal_script script;
    script.then(std::move(step));
    const int result = form_.exec();
    EXPECT_TRUE(script.done());
    return result == QDialog::Accepted;
  }
  // Presses OK, queued so that a message box it opens runs outside the script's step.
  void press_ok_later() {
    QTimer::singleShot(0, form_.OK, [this] { QTest::mouseClick(form_.OK, Qt::LeftButton); });
  }

  runtime_settings settings_;
  TSelectForm form_{settings_};
  QString next_folder_;
  std::vector<std::pair<QWidget*, QString>> browsed_;
};

TEST_F(SelectTest, NamesTitleAndDesignedPlaces) {
  EXPECT_EQ(form_.objectName(), "SelectForm");
  EXPECT_EQ(form_.windowTitle(), "Select");
  const struct {
    QWidget* widget;
    const char* name;
    QPoint at;  // in the panel, or on the form for Choice and OK
  } items[] = {
      {form_.Panel1, "Panel1", {16, 16}},  {form_.Title, "Title", {32, 16}},
      {form_.Label2, "Label2", {33, 80}},  {form_.SelectFolder, "SelectFolder", {32, 150}},
      {form_.SaveTo, "SaveTo", {88, 154}}, {form_.FullName, "FullName", {32, 198}},
      {form_.Choice, "Choice", {48, 128}}, {form_.OK, "OK", {276, 265}},
  };
  for (const auto& item : items) {
    EXPECT_EQ(item.widget->objectName(), item.name);
    // A control may move down where the fonts need more room, never elsewhere.
    EXPECT_EQ(item.widget->x(), item.at.x()) << item.name;
    EXPECT_GE(item.widget->y(), item.at.y()) << item.name;
    EXPECT_TRUE(item.widget->parentWidget()->rect().contains(item.widget->geometry())) << item.name;
  }
  for (QWidget* named : {static_cast<QWidget*>(form_.Title), static_cast<QWidget*>(form_.FullName),
                         static_cast<QWidget*>(form_.SelectFolder)})
    EXPECT_EQ(named->accessibleName(), named->objectName());
  EXPECT_EQ(form_.Choice->accessibleDescription(), "Choice");
  EXPECT_EQ(form_.SaveTo->accessibleDescription(), "SaveTo");
  EXPECT_EQ(form_.SaveTo->currentText(), "SaveTo");
  EXPECT_EQ(form_.Choice->currentText(), "pick a format to download");
  EXPECT_EQ(form_.OK->text(), "OK");
  EXPECT_EQ(form_.SelectFolder->toolTip(), "Select folder to store videos");
  EXPECT_FALSE(form_.SelectFolder->icon().isNull());
  EXPECT_TRUE(form_.Title->isReadOnly());
  EXPECT_GE(form_.width(), 397);
  EXPECT_GE(form_.height(), 306);
  // The choice list lies over the panel.
  EXPECT_TRUE(form_.Panel1->geometry().contains(form_.Choice->geometry()));
}

TEST_F(SelectTest, FillingSetsTheTextsWithoutProposingAName) {
  fill("My clip");
  EXPECT_EQ(form_.Choice->count(), 4);
  EXPECT_EQ(form_.Choice->itemText(2), "video:x-flv , 320x240");
  EXPECT_EQ(form_.Choice->currentIndex(), -1);
  EXPECT_EQ(form_.Choice->currentText(), "pick a format to download");
  EXPECT_EQ(form_.Title->toPlainText(), "My clip");
  EXPECT_EQ(form_.Label2->text(), "Time: 2.5 Minutes");
  EXPECT_GE(form_.Label2->width(), form_.Label2->sizeHint().width());
  EXPECT_EQ(form_.FullName->text(), "");
}

TEST_F(SelectTest, EachPickedLineProposesTheTitleWithItsExtension) {
  const struct {
    int line;
    const char* name;
  } cases[] = {
      {0, "My clip.webm"},
      {1, "My clip.mp4"},
      {2, "My clip.flv"},  // the service's x-flv
      {3, "My clip.3gpp"},
  };
  for (const auto& c : cases) {
    fill("My clip");
    pick(c.line);
    EXPECT_EQ(form_.Choice->currentIndex(), c.line);
    EXPECT_EQ(form_.FullName->text(), c.name);
  }
}

TEST_F(SelectTest, QuestionMarksBecomeUnderscoresInTheTitleAndTheName) {
  fill("What? Why?");
  pick(0);
  EXPECT_EQ(form_.Title->toPlainText(), "What_ Why_");
  EXPECT_EQ(form_.FullName->text(), "What_ Why_.webm");
  // A second pick takes its own extension; the title is not changed again.
  pick(2);
  EXPECT_EQ(form_.Title->toPlainText(), "What_ Why_");
  EXPECT_EQ(form_.FullName->text(), "What_ Why_.flv");
}

TEST_F(SelectTest, TheProposedNameCannotLeaveTheFolderNorOutgrowAFileName) {
  fill("../a/b:c*d\\e|f");
  pick(1);
  EXPECT_EQ(form_.FullName->text(), ".._a_b_c_d_e_f.mp4");
  EXPECT_EQ(form_.Title->toPlainText(), "../a/b:c*d\\e|f") << "only \"?\" is replaced in the title box";

  std::string long_title;
  for (int i = 0; i < 200; ++i) long_title += "\xc3\xa9";  // 400 bytes of two-byte characters
  fill(long_title);
  pick(0);
  const std::string name = local_text(form_.FullName->text());
  EXPECT_LE(name.size(), file_name_capacity);
  EXPECT_TRUE(name.ends_with("\xc3\xa9.webm")) << "cut at a character boundary, extension kept";
  EXPECT_EQ(name, proposed_file_name(long_title, "webm"));
}

TEST_F(SelectTest, OkWithoutAPickIsRefusedThenAPickIsHandedBack) {
  fill("My clip");
  QString message;
  modal_script script;
  script.then([&](QWidget*) { press_ok_later(); }).expect_message(&message).then([&](QWidget* w) {
    EXPECT_EQ(w, &form_) << "the dialog stays open";
    EXPECT_TRUE(form_.choice().chosen_path.empty());
    pick(1);
    QTest::mouseClick(form_.OK, Qt::LeftButton);
  });
  EXPECT_EQ(form_.exec(), QDialog::Accepted);
  EXPECT_TRUE(script.done());

  EXPECT_EQ(message, "Please pick one format");
  const format_choice c = form_.choice();
  EXPECT_EQ(c.chosen_format_index, 1);
  EXPECT_EQ(c.chosen_path, folder + "/My clip.mp4");
  EXPECT_EQ(c.title, "My clip");
  EXPECT_EQ(c.folder, folder);
  EXPECT_EQ(c.file_name, "My clip.mp4");
  EXPECT_EQ(c.length_text, "Time: 2.5 Minutes");
}

// A typed name longer than a download's name may be is refused in place, counted in bytes; the dialog
// stays open with nothing handed back, and a name cut to fit is then taken.
TEST_F(SelectTest, ATypedNameTooLongForTheFileSystemIsRefused) {
  const std::string two_byte = "\xc3\xa9";
  std::string fits;
  for (int i = 0; i < 119; ++i) fits += two_byte;  // 238 bytes, 119 characters
  const struct {
    const char* name;
    std::string typed;
    bool refused;
  } cases[] = {
      {"243 bytes", fits + ".webm", false},
      {"244 bytes", std::string(239, 'a') + ".webm", true},
      {"fewer characters than 244 but more bytes", fits + two_byte + ".web", true},
  };
  for (const auto& c : cases) {
    fill("My clip");
    QString message;
    modal_script script;
    script.then([&](QWidget*) {
      pick(0);
      form_.FullName->setText(qtext(c.typed));
      press_ok_later();
    });
    if (c.refused) {
      script.expect_message(&message).then([&](QWidget* w) {
        EXPECT_EQ(w, &form_) << c.name << ": the dialog stays open";
        EXPECT_TRUE(form_.choice().chosen_path.empty()) << c.name;
        form_.FullName->setText("short.webm");
        QTest::mouseClick(form_.OK, Qt::LeftButton);
      });
    }
    EXPECT_EQ(form_.exec(), QDialog::Accepted) << c.name;
    EXPECT_TRUE(script.done()) << c.name;
    EXPECT_EQ(message, c.refused ? "The file name is too long." : "") << c.name;
    EXPECT_EQ(form_.choice().chosen_path, folder + "/" + (c.refused ? "short.webm" : c.typed)) << c.name;
  }
}

TEST_F(SelectTest, TheUsersOwnNameAndAnEmptiedNameAreHandedBackAsTheyStand) {
  const struct {
    const char* typed;
    std::string path_end;
  } cases[] = {{"", "/"}, {"mine.webm", "/mine.webm"}};
  for (const auto& c : cases) {
    fill("My clip");
    EXPECT_TRUE(show_with([&](QWidget*) {
      pick(0);
      form_.FullName->clear();
      QTest::keyClicks(form_.FullName, c.typed);
      QTest::mouseClick(form_.OK, Qt::LeftButton);
    }));
    EXPECT_EQ(form_.choice().chosen_path, folder + c.path_end) << c.typed;
  }
}

TEST_F(SelectTest, TypedChoiceTextPicksNoLine) {
  fill("My clip");
  pick(1);
  QString message;
  modal_script script;
  script
      .then([&](QWidget*) {
        form_.Choice->lineEdit()->selectAll();
        QTest::keyClicks(form_.Choice->lineEdit(), "something else");
        EXPECT_EQ(form_.FullName->text(), "My clip.mp4") << "typing proposes nothing";
        press_ok_later();
      })
      .expect_message(&message)
      .close_it();
  EXPECT_EQ(form_.exec(), QDialog::Rejected);
  EXPECT_EQ(message, "Please pick one format");
  EXPECT_TRUE(form_.choice().chosen_path.empty());
}

TEST_F(SelectTest, APickFollowedByTheCloseBoxIsACancel) {
  fill("My clip");
  EXPECT_FALSE(show_with([&](QWidget* w) {
    pick(0);
    w->close();
  }));
  EXPECT_EQ(form_.choice().chosen_path, "");
}

TEST_F(SelectTest, TheConfiguredFolderIsAddedWhenTheTextDiffersAndPreselected) {
  const auto list = [this] {
    std::vector<QString> items;
    for (int i = 0; i < form_.SaveTo->count(); ++i) items.push_back(form_.SaveTo->itemText(i));
    return items;
  };
  const QString configured = QString::fromStdString(folder);
  fill("My clip");
  show_with([](QWidget* w) { w->close(); });
  EXPECT_EQ(list(), std::vector<QString>{configured});
  EXPECT_EQ(form_.SaveTo->currentText(), configured);

  // Shown again with the configured folder standing as the text: nothing is added.
  show_with([](QWidget* w) { w->close(); });
  EXPECT_EQ(list(), std::vector<QString>{configured});

  // Browsing puts the folder at the top and makes it the text; a cancelled browse changes nothing.
  next_folder_ = "/srv/videos";
  show_with([this](QWidget* w) {
    QTest::mouseClick(form_.SelectFolder, Qt::LeftButton);
    EXPECT_EQ(form_.SaveTo->currentText(), "/srv/videos");
    next_folder_.clear();
    QTest::mouseClick(form_.SelectFolder, Qt::LeftButton);
    EXPECT_EQ(form_.SaveTo->currentText(), "/srv/videos");
    w->close();
  });
  EXPECT_EQ(list(), (std::vector<QString>{"/srv/videos", configured}));
  ASSERT_EQ(browsed_.size(), 2u);
  EXPECT_EQ(browsed_[0].first, &form_);
  EXPECT_EQ(browsed_[0].second, "Select folder to store videos");

  // The next showing adds the configured folder a second time and preselects it.
  show_with([](QWidget* w) { w->close(); });
  EXPECT_EQ(list(), (std::vector<QString>{"/srv/videos", configured, configured}));
  EXPECT_EQ(form_.SaveTo->currentText(), configured);
}

}  // namespace
}  // namespace gf::ui
