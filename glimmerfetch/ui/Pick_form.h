// The result picker: one clickable line per search result.
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace gf::ui {

class TPickDownloadForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPickDownloadForm(QWidget* parent = nullptr);

  // Replaces the lines of the previous search by one line per result ("n: title", cut at 40 characters
  // with "...", the whole caption in the hint), growing the picker as needed; never shrinks it.
  void set_results(const std::vector<std::pair<std::string, std::string>>& results);
  // The 1-based number of the clicked line, -1 when none; reset_pick() before each showing.
  int picked_result() const { return picked_result_; }
  void reset_pick() { picked_result_ = -1; }

  const std::vector<QLabel*>& lines() const { return labels_; }
  QLabel* hot_label() const { return hot_label_; }

  void LabelClick(QLabel* label);
  void LabelMouseMove(QLabel* label, const QPoint& position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QLabel*> labels_;
  QLabel* hot_label_ = nullptr;
  int picked_result_ = -1;
};

}  // namespace gf::ui
