/*
 * Builds the search dialog and runs one search per Go click. The typed keywords go to
 * search_service with the shared settings and shell, and the service fills search_results. An
 * empty keyword box rejects the dialog without searching.
 */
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
  setWindowTitle(tr("Search"));

  SearchText = new QLineEdit(this);
  SearchText->setObjectName("SearchText");
  SearchText->setAccessibleName("SearchText");

  Go = new QPushButton(tr("Go Search"), this);
  Go->setObjectName("Go");
  // Enter in the keyword box searches.
  Go->setDefault(true);
  style_glass_button(Go, "#c0dcc0", "#4f7f4f");  // money green
  connect(Go, &QPushButton::clicked, this, &TSearchForm::GoClick);

  // The designed layout holds unless the font needs a taller box; the extra height (grow) moves
  // the button down and enlarges the dialog.
  const int text_height = std::max(21, SearchText->sizeHint().height());
  const int grow = text_height - 21;
  SearchText->setGeometry(16, 24, 297, text_height);
  const int go_width = std::max(89, Go->sizeHint().width());
  const int go_height = std::max(32, Go->sizeHint().height());
  // A wider button stays centred on the designed one: a 109-pixel hint moves it from x 120 to 110.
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
