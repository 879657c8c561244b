/*
 * The main window's behaviour: the constructor builds the menus, toolbar and task grid, and the
 * dialogs are made the first time they are asked for. Task events from the session reach
 * task_changed and task_ended, which update the task model and keep the Stop button and the row
 * commands in step with the selected task. Grid rows count the header as row 0, so selected_row
 * and task_in add and take one to convert between the grid and the model. The list is loaded on
 * the first showing and saved on close, both only when "list_maximum" reads as an integer. A bad
 * value leaves the list unloaded and keeps the window open.
 */
#include "glimmerfetch/ui/Gf_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <charconv>

#include "glimmerfetch/downloading/add_task.h"
#include "glimmerfetch/ui/address_intake.h"
#include "glimmerfetch/downloading/search.h"
#include "glimmerfetch/ui/Confirm.h"
#include "glimmerfetch/ui/Down_form.h"
#include "glimmerfetch/ui/Option.h"
#include "glimmerfetch/ui/Pick_form.h"
#include "glimmerfetch/ui/Search_form.h"
#include "glimmerfetch/ui/Select.h"
#include "glimmerfetch/ui/About.h"
#include "glimmerfetch/ui/core_texts.h"
#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/file_opener.h"
#include "glimmerfetch/ui/help_window.h"
#include "glimmerfetch/ui/theme.h"
#include "glimmerfetch/ui/notifier.h"
#include "glimmerfetch/ui/progress_delegate.h"
#include "glimmerfetch/ui/svg_picture.h"
#include "glimmerfetch/ui/task_model.h"

namespace gf::ui {
namespace {

// The fixed client size that the constructor sets. The 559-pixel toolbar and grid panels at x 12
// and 14 leave about 12 pixels on each side, and the grid panel ends at y 409 of 426.
constexpr int client_width = 583;
constexpr int client_height = 426;

QIcon picture(const char* name) { return svg_picture(QString::fromLatin1(name)); }

// The default end notice. Any outcome other than done or timed_out shows the failed text.
void notify_desktop(const QString& title, task_outcome outcome) {
  const char* text = outcome == task_outcome::done        ? download_finished_text
                     : outcome == task_outcome::timed_out ? download_timed_out_text
                                                          : download_failed_text;
  notify_task_ended(title, QString::fromUtf8(text));
}

}  // namespace

// Only the whole text counts. "+25" and "-7" read as 25 and -7. "25 " fails because end stops
// before last, and "+" alone fails because first reaches last. "3000000000" fails because
// from_chars reports it out of range for int32_t.
integer_value decimal_integer(const std::string& text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes a "-" but not a "+"
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc() && end == last && first != last) return {value, {}};
  // The message quotes the text as given, including any leading "+".
  return {std::nullopt, TGF_MainForm::tr("'%1' is not a valid integer value").arg(qtext(text))};
}

// Order matters here: set_shortcuts needs the actions from build_menus, and the lines after
// build_toolbar need its buttons. Attaching the desktop after build_grid means any event relayed
// to task_changed finds tasks_ already made.
TGF_MainForm::TGF_MainForm(task_session& session, runtime_settings& settings, QWidget* parent)
    : QMainWindow(parent), session_(session), settings_(settings), desktop_(*this), end_notice_(&notify_desktop) {
  setObjectName("GF_MainForm");
  setWindowTitle("GlimmerFetch");
  setWindowIcon(picture("glimmerfetch"));

  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  client->setFixedSize(client_width, client_height);
  setCentralWidget(client);
  build_menus();
  build_toolbar();
  build_grid();
  set_shortcuts();
  intake_ = new address_intake(*this, session_, [this](const QString& address) { down_form().set_address(address); });
  session_.attach(desktop_);

  // Stop follows the selected task from then on. Delete is enabled by the first left click or key
  // release in the grid (AdvStringGrid1MouseUp).
  StopDownloadBtn->setEnabled(false);
  DelDownloadBtn->setEnabled(false);
  // Starts with no proxy; the options dialog sets it from the settings when it derives its runtime
  // values.
  settings_.set_runtime_proxy("");
  // A single, fixed border: the window keeps the size its client area and menu bar give it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TGF_MainForm::~TGF_MainForm() {
  // The dialogs go before the members some of them hold on to (the desktop, the settings).
  delete forms_.down;
  delete forms_.select;
  delete forms_.confirm;
  delete forms_.search;
  delete forms_.pick;
  delete forms_.about;
  delete forms_.option;
}

// list_maximum and option_form dereference settings_map_ without a check, so attach must come
// before the window is first shown or the options are opened.
void TGF_MainForm::attach(config_map& settings_map) { settings_map_ = &settings_map; }

// Dialogs cost start-up time to build and most runs open few of them; each is made when first used.
TDownForm& TGF_MainForm::down_form() {
  // Parented to the window and also deleted explicitly in the destructor.
  if (forms_.down == nullptr) forms_.down = new TDownForm(this);
  return *forms_.down;
}

TSelectForm& TGF_MainForm::select_form() {
  if (forms_.select == nullptr) forms_.select = new TSelectForm(settings_, this);
  return *forms_.select;
}

TConfirmForm& TGF_MainForm::confirm_form() {
  if (forms_.confirm == nullptr) forms_.confirm = new TConfirmForm(this);
  return *forms_.confirm;
}

TSearchForm& TGF_MainForm::search_form() {
  if (forms_.search == nullptr) forms_.search = new TSearchForm(settings_, desktop_, this);
  return *forms_.search;
}

TPickDownloadForm& TGF_MainForm::pick_form() {
  if (forms_.pick == nullptr) forms_.pick = new TPickDownloadForm(this);
  return *forms_.pick;
}

TOptionForm& TGF_MainForm::option_form() {
  // The connection is made only when the dialog is created, so it never doubles up.
  if (forms_.option == nullptr) {
    // start_folder() returns a reference; the dialog's by-value parameter takes its own copy.
    forms_.option = new TOptionForm(start_folder(), *settings_map_, settings_, this);
    // A raised limit starts queued tasks at once.
    connect(forms_.option, &TOptionForm::settings_applied, this, [this] { session_.start_queued(); });
  }
  return *forms_.option;
}

void TGF_MainForm::build_menus() {
  auto* task = menuBar()->addMenu(tr("&Task"));
  task->setObjectName("Task");
  NewURL = task->addAction(picture("new"), tr("&Add new Youtube URL"), this, &TGF_MainForm::NewURLClick);
  NewURL->setObjectName("NewURL");
  SearchVideo = task->addAction(picture("search"), tr("&Simply search"), this, &TGF_MainForm::SearchVideoClick);
  SearchVideo->setObjectName("SearchVideo");

  auto* settings = menuBar()->addMenu(tr("&Settings"));
  settings->setObjectName("Settings");
  Options = settings->addAction(picture("options"), tr("Options"), this, &TGF_MainForm::OptionsClick);
  Options->setObjectName("Options");

  auto* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("Help");
  Help1 = help->addAction(picture("help"), tr("H&elp"), this, &TGF_MainForm::Help1Click);
  Help1->setObjectName("Help1");
  About = help->addAction(picture("about"), tr("&About"), this, &TGF_MainForm::AboutClick);
  About->setObjectName("About");

  // The grid's context menu. set_shortcuts also adds its actions to the window, so
  // refresh_row_commands governs both the menu and the keys.
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  StopDown = PopupMenu2->addAction(picture("stop"), tr("Stop download"), this, &TGF_MainForm::StopDownClick);
  StopDown->setObjectName("StopDown");
  DeleteFromList =
      PopupMenu2->addAction(picture("delete"), tr("Delete from list"), this, &TGF_MainForm::DeleteFromListClick);
  DeleteFromList->setObjectName("DeleteFromList");
  OpenTheFolder = PopupMenu2->addAction(picture("folder"), tr("Open folder"), this, &TGF_MainForm::OpenTheFolderClick);
  OpenTheFolder->setObjectName("OpenTheFolder");
  DownloadAgain =
      PopupMenu2->addAction(picture("redownload"), tr("Download this again"), this, &TGF_MainForm::DownloadAgainClick);
  DownloadAgain->setObjectName("DownloadAgain");
  Resume = PopupMenu2->addAction(picture("redownload"), tr("Resume"), this, &TGF_MainForm::ResumeClick);
  Resume->setObjectName("Resume");
  OpenFile = PopupMenu2->addAction(tr("Open file"), this, &TGF_MainForm::OpenFileClick);
  OpenFile->setObjectName("OpenFile");
  ShowInFolder =
      PopupMenu2->addAction(picture("folder"), tr("Show in folder"), this, &TGF_MainForm::ShowInFolderClick);
  ShowInFolder->setObjectName("ShowInFolder");
}

void TGF_MainForm::set_shortcuts() {
  NewURL->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  SearchVideo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  DeleteFromList->setShortcut(QKeySequence(Qt::Key_Delete));
  DownloadAgain->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  // Qt's standard Preferences key is empty on X11 desktops.
  Options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  Help1->setShortcut(QKeySequence(Qt::Key_F1));
  // The context menu is only there while open; its keys live on the window.
  for (QAction* item : PopupMenu2->actions()) item->setShortcutVisibleInContextMenu(true);
  addActions(PopupMenu2->actions());
  // Ctrl+Q goes through QWidget::close, so it reaches closeEvent and FormClose just as the
  // title-bar button does.
  auto* quit = new QAction(tr("Close"), this);
  quit->setObjectName("CloseWindow");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &QWidget::close);
  addAction(quit);
}

void TGF_MainForm::build_toolbar() {
  BarPanel = new QFrame(centralWidget());
  BarPanel->setObjectName("BarPanel");
  BarPanel->setGeometry(12, 0, 559, 32);
  Image_banner2 = new QLabel(BarPanel);
  Image_banner2->setObjectName("Image_banner2");
  Image_banner2->setGeometry(1, 0, 557, 34);
  Image_banner2->setPixmap(picture("toolbar").pixmap(557, 34));
  Image_banner2->setScaledContents(true);

  struct button_spec {
    QToolButton** button;
    const char* name;
    const char* hint;
    const char* icon;
    int x, y;
    void (TGF_MainForm::*handler)();
  };
  // QT_TR_NOOP only marks the hints for translation; tr(b.hint) in the loop translates them.
  const button_spec buttons[] = {
      {&NewDownloadBtn, "NewDownloadBtn", QT_TR_NOOP("Add a new task"), "new", 16, 2, &TGF_MainForm::NewURLClick},
      {&StopDownloadBtn, "StopDownloadBtn", QT_TR_NOOP("Stop download"), "stop", 62, 2, &TGF_MainForm::StopDownClick},
      {&DelDownloadBtn, "DelDownloadBtn", QT_TR_NOOP("Delete from list"), "delete", 108, 1, &TGF_MainForm::DeleteFromListClick},
      {&ReDownloadBtn, "ReDownloadBtn", QT_TR_NOOP("Download again"), "redownload", 157, 2, &TGF_MainForm::DownloadAgainClick},
      {&SearchBtn, "SearchBtn", QT_TR_NOOP("Simply search"), "search", 204, 1, &TGF_MainForm::SearchVideoClick},
      {&OptionBtn, "OptionBtn", QT_TR_NOOP("Options"), "options", 274, 1, &TGF_MainForm::OptionsClick},
  };
  // Each button is written back into its member through b.button; the constructor needs
  // StopDownloadBtn and DelDownloadBtn right after this.
  for (const button_spec& b : buttons) {
    auto* button = new QToolButton(BarPanel);
    button->setObjectName(b.name);
    button->setGeometry(b.x, 0, 32, 32);
    button->setIcon(picture(b.icon));
    button->setIconSize(QSize(26, 26));
    button->setAutoRaise(true);
    button->setToolTip(tr(b.hint));
    button->setAccessibleName(tr(b.hint));
    connect(button, &QToolButton::clicked, this, b.handler);
    *b.button = button;
  }
}

void TGF_MainForm::build_grid() {
  InnerPannel = new QFrame(centralWidget());
  InnerPannel->setObjectName("InnerPannel");
  InnerPannel->setGeometry(14, 32, 559, 377);
  InnerPannel->setFrameShape(QFrame::Panel);
  InnerPannel->setFrameShadow(QFrame::Sunken);

  // The model presents session_.task_table; the window talks to it by model row, the header row
  // not counted.
  tasks_ = new task_model(session_.task_table, this);
  AdvStringGrid1 = new QTableView(InnerPannel);
  AdvStringGrid1->setObjectName("AdvStringGrid1");
  AdvStringGrid1->setAccessibleName("AdvStringGrid1");
  // The view fills the panel's contents rect, inside its sunken frame.
  AdvStringGrid1->setGeometry(InnerPannel->contentsRect());
  // The fonts before the model: the header measures its titles as the columns arrive, and would load a
  // face of the desktop's size just for that.
  QFont font = AdvStringGrid1->font();
  font.setFamilies(installed_families({"Tahoma", "DejaVu Sans"}));
  font.setPointSize(8);
  // Titles, numbers and sizes need no shaping unless their script does (Qt still shapes those): the grid
  // lays out every visible cell at each scroll, and shaping was most of that.
  font.setStyleStrategy(QFont::PreferNoShaping);
  AdvStringGrid1->setFont(font);
  QHeaderView* header = AdvStringGrid1->horizontalHeader();
  QFont bold = font;
  bold.setBold(true);
  header->setFont(bold);
  header->setFixedHeight(22);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  AdvStringGrid1->setModel(tasks_);
  AdvStringGrid1->verticalHeader()->hide();
  AdvStringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdvStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  AdvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdvStringGrid1->setShowGrid(true);
  AdvStringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  AdvStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AdvStringGrid1->setWordWrap(false);
  AdvStringGrid1->setTextElideMode(Qt::ElideRight);
  AdvStringGrid1->setItemDelegate(new text_delegate(AdvStringGrid1));
  // The status column draws progress bars from percent_role; every other column uses
  // text_delegate.
  AdvStringGrid1->setItemDelegateForColumn(task_model::status_column,
                                           new progress_delegate(task_model::percent_role, AdvStringGrid1));
  AdvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Mouse releases come from the viewport and key releases from the view itself; eventFilter tells
  // them apart by watched.
  AdvStringGrid1->viewport()->installEventFilter(this);
  AdvStringGrid1->installEventFilter(this);
  // A double-click does nothing on rows without a known finished file. OpenFileClick then checks
  // that the file still exists.
  connect(AdvStringGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (file_of(tasks_->task_at(index.row()))) OpenFileClick();
  });
  connect(AdvStringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The point arrives in viewport coordinates; popup needs global ones.
    AdvStringGrid1MouseDown(AdvStringGrid1->viewport()->mapToGlobal(at));
  });

  // Every row has the same height: the view need not measure thousands of rows.
  AdvStringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  AdvStringGrid1->verticalHeader()->setDefaultSectionSize(20);
  apply_grid_colours();

  // With 0, the default widths are set without measuring any text; later calls come from
  // largest_number_changed.
  fit_columns(0);
  connect(tasks_, &task_model::largest_number_changed, this, &TGF_MainForm::fit_columns);
  AdvStringGrid1->setCurrentIndex(tasks_->index(0, 0));
  // Connected after the first current row is set, so that initial selection does not run
  // follow_selected_task.
  connect(AdvStringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { follow_selected_task(); });
}

// Example: with 540 pixels available and no tasks, the title column gets min(400, 540-30-50-80) =
// 380. If the largest number then measures 40 pixels, SN becomes 52 and the title column 358.
void TGF_MainForm::fit_columns(int largest_number) {
  // SN 30, Title 400, Status 50, Bytes 80, widened where this desktop's font needs more room for the
  // largest task number and the longest status and size texts; the title gives up what that and the
  // vertical scroll bar take. An empty grid shows none of those texts, and measuring them would load
  // their glyphs at start-up: its first task measures them.
  int sn = 30, status = 50, bytes = 80;
  if (largest_number > 0) {
    const QFontMetrics metrics(AdvStringGrid1->font());
    const int padding = 12;
    sn = std::max(sn, metrics.horizontalAdvance(QString::number(largest_number)) + padding);
    // The widest of the status texts the column may show sets its width.
    for (const char* text : {"Time out", "Done", "Fail", queued_text, retry_text})
      status = std::max(status, metrics.horizontalAdvance(shown_text(text)) + padding);
    // This fixed sample text sets the width of the bytes column.
    bytes = std::max(bytes, metrics.horizontalAdvance("2047.99 MB") + padding);
  }
  const int scroll_bar = AdvStringGrid1->verticalScrollBar()->sizeHint().width();
  const int available = AdvStringGrid1->width() - 2 * AdvStringGrid1->frameWidth() - scroll_bar;
  // The header lays the columns out again only for a width that changes.
  AdvStringGrid1->setColumnWidth(task_model::sn_column, sn);
  AdvStringGrid1->setColumnWidth(task_model::title_column, std::min(400, available - sn - status - bytes));
  AdvStringGrid1->setColumnWidth(task_model::status_column, status);
  AdvStringGrid1->setColumnWidth(task_model::bytes_column, bytes);
}

void TGF_MainForm::apply_grid_colours() {
  // The colours are recomputed on every call; the style object is made once and applied again with
  // them.
  const grid_colours colours = grid_colours_for(QGuiApplication::palette());
  // Made once; a child of the window made after the grid's panel, so it outlives the grid.
  if (grid_style_ == nullptr) {
    grid_style_ = new grid_style(colours);
    grid_style_->setParent(this);
  }
  grid_style_->apply(*AdvStringGrid1, colours);
}

void TGF_MainForm::changeEvent(QEvent* event) {
  // The desktop switched between a light and a dark theme.
  if (event->type() == QEvent::ApplicationPaletteChange) apply_grid_colours();
  QMainWindow::changeEvent(event);
}

// row_of gives a model row while selected_row counts the header, hence the minus one. Only a
// change to the selected task refreshes Stop and the row commands.
void TGF_MainForm::task_changed(task_id id, task_phase phase, const detail_thing& texts,
                                const task_figures& figures) {
  (void)texts;  // the model reads the task's record itself
  tasks_->task_changed(id, phase, figures);
  if (tasks_->row_of(id) == selected_row() - 1) follow_selected_task();
}

void TGF_MainForm::task_ended(task_id id, task_outcome outcome, const detail_thing& texts) {
  tasks_->task_changed(id, task_phase::ended, {});
  if (tasks_->row_of(id) == selected_row() - 1) follow_selected_task();
  // A notice goes out only when the task was not stopped, the window is not active and a notice is
  // set. Setting an empty function silences it.
  if (outcome == task_outcome::stopped || isActiveWindow() || !end_notice_) return;
  const auto entry = session_.download_list.find(texts.video_id);
  // Prefers the download list's title when it has a non-empty one, else the title in the event.
  end_notice_(qtext(entry && !entry->title.empty() ? entry->title : texts.title), outcome);
}

void TGF_MainForm::follow_selected_task() {
  StopDownloadBtn->setEnabled(session_.is_active(task_in(selected_row())));
  refresh_row_commands();
}

// Example: three tasks give 4.
int32_t TGF_MainForm::grid_row_count() const { return tasks_->rowCount() + 1; }

int32_t TGF_MainForm::selected_row() const {
  const int current = AdvStringGrid1->currentIndex().row();
  // Example: current model row 0 is grid row 1; no current row (-1) gives 0.
  return current < 0 ? 0 : current + 1;
}

std::optional<int32_t> TGF_MainForm::list_maximum() {
  // Read afresh on each call, so a value changed in Options counts at the next close.
  const integer_value n = decimal_integer((*settings_map_)["list_maximum"]);
  if (!n.value) show_message_box(this, n.error, std::nullopt, true);
  return n.value;
}

void TGF_MainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The list loads only once; later show events, such as restoring a minimised window, skip
  // FormShow.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TGF_MainForm::FormShow() {
  const std::optional<int32_t> n = list_maximum();
  if (!n) return;
  // n is passed on as the list's capacity.
  session_.load(*n);
  // Taken after the load: tasks numbered from here on were started by this run, which file_of
  // relies on.
  first_own_task_ = session_.task_count.load();
  tasks_->reload();
  // After the reload the first row, if any, is current again.
  AdvStringGrid1->setCurrentIndex(tasks_->index(0, 0));
  refresh_row_commands();
}

bool TGF_MainForm::FormClose() {
  const std::optional<int32_t> n = list_maximum();
  if (!n) return false;
  session_.save(*n);
  return true;
}

void TGF_MainForm::closeEvent(QCloseEvent* event) {
  // A false FormClose keeps the window open.
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

void TGF_MainForm::NewURLClick() { intake_->new_task(); }

void TGF_MainForm::SearchVideoClick() {
  TSearchForm& search = search_form();
  TPickDownloadForm& pick = pick_form();
  place_beside(&search, this, 150, 100);
  // Cleared before the dialog runs, so an empty list afterwards means the search gave nothing to
  // pick from.
  search.search_results.clear();
  search.exec();
  if (search.search_results.empty()) return;
  pick.set_results(search.search_results);
  // Only the horizontal place follows the main window; the pick dialog keeps its own top.
  pick.move(frameGeometry().left() + 100, pick.frameGeometry().top());
  pick.reset_pick();
  pick.exec();
  const int picked = pick.picked_result();
  // picked_result counts from 1. Example: picked 3 of 5 results offers the watch-page address
  // built from the first member of results[2]; 0 or 6 offers nothing.
  if (picked < 1 || static_cast<std::size_t>(picked) > search.search_results.size()) return;
  intake_->offer(qtext(watch_page_address(search.search_results[static_cast<std::size_t>(picked) - 1].first)));
}

void TGF_MainForm::place_and_run(QDialog* dialog, int dx, int dy) {
  place_beside(dialog, this, dx, dy);
  dialog->exec();
}

void TGF_MainForm::OptionsClick() { place_and_run(&option_form(), 60, 100); }

void TGF_MainForm::AboutClick() {
  // Made when first asked for: drawing its banner is the dearest step of a start-up otherwise.
  if (forms_.about == nullptr) forms_.about = new TAboutForm(this);
  place_and_run(forms_.about, 50, 100);
}

void TGF_MainForm::Help1Click() {
  // Read in the program's own window: most desktops have no viewer for the format.
  std::unique_ptr<help_file> file = help_file::open(qtext(start_folder() + "/gh.chm"));
  if (!file) {
    show_message_box(this, tr("Help file not found."), frameGeometry().topLeft() + QPoint(150, 50));
    return;
  }
  if (help_ == nullptr) {
    help_ = new help_window(this);
    // Placed only when created, so later Help clicks leave the window where the user moved it.
    place_beside(help_, this, 40, 40);
  }
  help_->show_file(std::move(file));
  help_->show();
  help_->raise();
  help_->activateWindow();
}

task_id TGF_MainForm::task_in(int32_t row) const { return tasks_->task_at(row - 1); }

void TGF_MainForm::StopDownClick() { session_.stop(task_in(selected_row())); }

// There are three paths: a queued task goes at once, nothing else is deleted while any download
// runs, and otherwise the user must confirm.
void TGF_MainForm::DeleteFromListClick() {
  const int32_t selected = selected_row();
  // A task waiting in line has made no request: it goes without question.
  if (session_.discard_queued(task_in(selected))) {
    tasks_->remove_row(selected - 1);
    return;
  }
  if (session_.running_count.value() > 0) {
    show_message_box(this, tr("Can't delete while downloading"), frameGeometry().topLeft() + QPoint(100, 50));
    return;
  }
  TConfirmForm& confirm = confirm_form();
  place_beside(&confirm, this, 150, 100);
  if (!confirm.ask_confirmation(tr("Do you wish to continue ?"))) return;
  // Task events still queued from ended workers land before the rows move.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

  // Read again after the dialog, since events handled while it was open may have changed the
  // selection.
  const int32_t row = selected_row();
  if (row < 1) return;  // no row is selected: nothing to delete
  // The download-list entry goes along with the row when the task has a record.
  if (const auto record = session_.task_table.record(task_in(row))) session_.download_list.remove_entry(record->video_id);
  tasks_->remove_row(row - 1);
}

void TGF_MainForm::DownloadAgainClick() {
  const auto record = session_.task_table.record(task_in(selected_row()));
  intake_->offer(qtext(watch_page_address(record ? record->video_id : std::string())));
}

void TGF_MainForm::ResumeClick() {
  const task_id id = task_in(selected_row());
  // The id is captured by value, so changing the selection later does not change which task
  // resumes.
  intake_->run_attempt([this, id] { resume_task(session_, id); });
}

void TGF_MainForm::OpenTheFolderClick() {
  // Opens the save folder from the settings, not a folder tied to the selected task.
  const QString folder = qtext(settings_.save_folder_path());
  open_on_desktop(this, QUrl::fromLocalFile(folder), QCoreApplication::translate("file_opener", "the folder %1").arg(folder));
}

std::optional<QString> TGF_MainForm::file_of(task_id id) const {
  // No task (-1) and tasks still active never have a file.
  if (id < 0 || session_.is_active(id)) return std::nullopt;
  const std::optional<detail_thing> record = session_.task_table.record(id);
  if (!record || record->status != outcome_text(task_outcome::done)) return std::nullopt;
  // A task of this run shows the path it wrote.
  if (id >= first_own_task_) return qtext(record->title);
  // The list file keeps no path, and its title is the video's, not the file's: a loaded row's file is
  // known only when this run has since downloaded the same video to the end.
  const auto entry = session_.download_list.find(record->video_id);
  if (!entry || !entry->done || entry->folder.empty() || entry->file_name.empty()) return std::nullopt;
  return qtext(entry->folder.str() + "/" + entry->file_name.str());
}

std::optional<QString> TGF_MainForm::selected_file() {
  // A message appears only when a path was found but the file is gone; rows without a known file
  // return none silently.
  const std::optional<QString> file = file_of(task_in(selected_row()));
  if (!file) return std::nullopt;
  if (!QFileInfo(*file).isFile()) {
    show_message_box(this, tr("The file is no longer there."), frameGeometry().topLeft() + QPoint(100, 50));
    return std::nullopt;
  }
  return file;
}

void TGF_MainForm::OpenFileClick() {
  if (const std::optional<QString> file = selected_file()) open_file(this, *file);
}

void TGF_MainForm::ShowInFolderClick() {
  if (const std::optional<QString> file = selected_file()) show_in_folder(this, *file);
}

void TGF_MainForm::refresh_row_commands() {
  const int32_t row = selected_row();
  const task_id id = task_in(row);
  const bool active = session_.is_active(id);
  // With a row selected every command starts enabled and the lines below narrow it down; with none
  // (row 0) all start disabled.
  for (QAction* item : PopupMenu2->actions()) item->setEnabled(row > 0);
  if (!active) StopDown->setEnabled(false);
  if (active) DownloadAgain->setEnabled(false);
  // Example: an active task leaves Stop on, turns Download again off, and leaves Open file and
  // Show in folder off, because file_of refuses active tasks.
  Resume->setEnabled(id >= 0 && session_.resumable_of(id).has_value());
  const bool finished = file_of(id).has_value();
  OpenFile->setEnabled(finished);
  ShowInFolder->setEnabled(finished);
}

void TGF_MainForm::AdvStringGrid1MouseDown(const QPoint& cursor) {
  // Refreshed before the menu opens, so it shows the commands for the row under the click.
  refresh_row_commands();
  PopupMenu2->popup(cursor);
}

void TGF_MainForm::AdvStringGrid1MouseUp() {
  follow_selected_task();
  // Enabled on any left release or key release in the grid; DeleteFromListClick handles the case
  // where no row is selected.
  DelDownloadBtn->setEnabled(true);
}

bool TGF_MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AdvStringGrid1->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    AdvStringGrid1MouseUp();
  } else if (watched == AdvStringGrid1 && event->type() == QEvent::KeyRelease) {
    // Moving through the rows from the keyboard sets the buttons as a click would.
    AdvStringGrid1MouseUp();
  }
  // Nothing is consumed: every event still goes on to its target.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace gf::ui
