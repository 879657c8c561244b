#include "glimmerfetch/ui/Search_form.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "glimmerfetch/downloading/search.h"
#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {

TSearchForm::TSearchForm(const runtime_settings& settings, task_desktop& shell, QWidget* parent)
    : QDialog(parent), settings_(settings), shell_(shell) {
  setObjectName("SearchForm");
  setWindowTitle("Search");

  SearchText = new QLineEdit(this);
  SearchText->setObjectName("SearchText");
  SearchText->setAccessibleName("SearchText");

  Go = new QPushButton("Go Search", this);
  Go->setObjectName("Go");
  // Enter in the keyword box searches.
  Go->setDefault(true);
  // Money green fading to a darker shade, so the white caption stays readable.
  Go->setStyleSheet(
      "QPushButton { color: white; font-weight: bold; border: 1px solid black; border-radius: 6px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c0dcc0, stop:1 #4f7f4f); }"
      "QPushButton:focus { border: 2px solid #ffb58d; }"
      "QPushButton:pressed { background: #4f7f4f; }");
  connect(Go, &QPushButton::clicked, this, &TSearchForm::GoClick);

  const int text_height = std::max(21, SearchText->sizeHint().height());
  const int grow = text_height - 21;
  SearchText->setGeometry(16, 24, 297, text_height);
  const int go_width = std::max(89, Go->sizeHint().width());
  const int go_height = std::max(32, Go->sizeHint().height());
  Go->setGeometry(120 - (go_width - 89) / 2, 64 + grow, go_width, go_height);
  setFixedSize(334, std::max(107, 64 + grow + go_height + 11));
  setTabOrder(SearchText, Go);
}

void TSearchForm::GoClick() {
  const std::string keywords = local_text(SearchText->text());
  if (keywords.empty()) {
    reject();
    return;
  }
  // A title that cannot be decoded keeps the dialog open for another try; every other end closes it.
  const search_end end = search_service(keywords, settings_, shell_, search_results);
  if (end == search_end::bad_title) return;
  done(end == search_end::done ? Accepted : Rejected);
}

}  // namespace gf::ui
