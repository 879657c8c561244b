// The Add-URL dialog: the user types or pastes a video's page address (or its identifier).
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace gf::ui {

class TDownForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDownForm(QWidget* parent = nullptr);

  // The box's whole text at OK, byte for byte; empty after a showing that ended any other way.
  const std::string& entered_address() const { return entered_address_; }
  // Puts an address into the box before a showing (search result, download again).
  void set_address(const QString& address);

  void FormShow();
  void OKClick();

  QPlainTextEdit* YoutubeURL = nullptr;
  QPushButton* OK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string entered_address_;
};

}  // namespace gf::ui
