// The main window: the task grid, the toolbar and menus, the start-up and shut-down of the task state,
// and the commands on the selected row.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "glimmerfetch/downloading/worker.h"
#include "glimmerfetch/ui/window_desktop.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace gf::ui {

class TDownForm;
class TSelectForm;
class TOptionForm;
class TConfirmForm;
class TSearchForm;
class TPickDownloadForm;
class TAboutForm;
class task_model;
class help_window;
class grid_style;

// The task state the window shows and changes; the program passes its one instance of each.
struct task_state {
  ListMake& download_list;
  task_records& task_table;
  running_counter& running_count;
  std::atomic<int32_t>& task_count;
  runtime_settings& settings;
};

// The window's dialogs; the window makes each when first asked for.
struct dialogs {
  TDownForm* down = nullptr;
  TSelectForm* select = nullptr;
  TOptionForm* option = nullptr;
  TConfirmForm* confirm = nullptr;
  TSearchForm* search = nullptr;
  TPickDownloadForm* pick = nullptr;
  TAboutForm* about = nullptr;
};

// "list_maximum" as the program reads it: a decimal integer, or the message naming the bad value.
struct integer_value {
  std::optional<int32_t> value;
  QString error;
};
integer_value decimal_integer(const std::string& text);

class TGF_MainForm : public QMainWindow {
  Q_OBJECT
 public:
  TGF_MainForm(std::string start_folder, task_state state, QWidget* parent = nullptr);
  ~TGF_MainForm() override;

  // Hands over the loaded settings; the window's commands need them from then on.
  void attach(config_map& settings_map);
  // The dialogs, each made when first asked for.
  TDownForm& down_form();
  TSelectForm& select_form();
  TConfirmForm& confirm_form();
  TSearchForm& search_form();
  TPickDownloadForm& pick_form();
  TOptionForm& option_form();

  // Task events, on the GUI thread (other threads go through the desktop, which queues them here). The
  // window finds the task's row; a task whose row was deleted is not shown again.
  void task_changed(task_id id, const detail_thing& texts, const task_figures& figures);
  void task_ended(task_id id, task_outcome outcome, const detail_thing& texts);

  // Told of a task that ended "Done", "Fail" or "Time out" (not stopped) while the window was not the
  // active window: the task's title and its outcome. A desktop notification unless replaced.
  using end_notice = std::function<void(const QString& title, task_outcome outcome)>;
  void set_end_notice(end_notice notice) { end_notice_ = std::move(notice); }
  // Grid rows including the header row, as the add-task procedure counts them.
  int32_t grid_row_count() const;
  // The selected grid row (the header row is 0).
  int32_t selected_row() const;

  task_desktop& desktop() { return desktop_; }
  task_model& tasks() { return *tasks_; }
  // The help window, once Help has opened it.
  help_window* help() const { return help_; }
  task_environment& environment() { return *env_; }
  row_handle_map& row_handles() { return row_handles_; }
  const std::string& start_folder() const { return start_folder_; }

  // Puts `address` into the Add-URL dialog's box and runs the add-task procedure, as "Download this
  // again" does; for an address given on the command line or dropped onto the window.
  // An address that arrives while an add-task attempt runs waits for it to end, then runs once.
  void offer_address(const QString& address);
  // An address handed over by a later start in this folder (empty: none): the window comes to the
  // front and, once it is placed on the screen, offers the address.
  void take_handed_over_address(const QString& address);
  // As offer_address, once the window has its place on the screen, so the dialog opens beside it.
  void offer_address_when_placed(const QString& address);

  void FormShow();
  // False when the window must stay open ("list_maximum" is not a number).
  bool FormClose();
  void NewURLClick();
  void SearchVideoClick();
  void OptionsClick();
  void AboutClick();
  void Help1Click();
  void StopDownClick();
  void DeleteFromListClick();
  void DownloadAgainClick();
  void OpenTheFolderClick();
  void AdvStringGrid1MouseDown(const QPoint& cursor);
  void AdvStringGrid1MouseUp();

  QFrame* BarPanel = nullptr;
  QLabel* Image_banner2 = nullptr;
  QToolButton* NewDownloadBtn = nullptr;
  QToolButton* StopDownloadBtn = nullptr;
  QToolButton* DelDownloadBtn = nullptr;
  QToolButton* ReDownloadBtn = nullptr;
  QToolButton* SearchBtn = nullptr;
  QToolButton* OptionBtn = nullptr;
  QFrame* InnerPannel = nullptr;
  QTableView* AdvStringGrid1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QAction* NewURL = nullptr;
  QAction* SearchVideo = nullptr;
  QAction* Options = nullptr;
  QAction* Help1 = nullptr;
  QAction* About = nullptr;
  QAction* StopDown = nullptr;
  QAction* DeleteFromList = nullptr;
  QAction* OpenTheFolder = nullptr;
  QAction* DownloadAgain = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_menus();
  void build_toolbar();
  void build_grid();
  void set_shortcuts();
  // The grid's colours for the desktop's palette (theme.h).
  void apply_grid_colours();
  // The row commands' enabling for the selected row, kept current so that their keys act as the
  // context menu would.
  void refresh_row_commands();
  // One add-task attempt at a time: runs it, then the first address that waited for it.
  void run_add_task_attempt();
  void offer_when_placed(const QString& address, int tries);
  std::optional<int32_t> list_maximum();
  void place_and_run(QDialog* dialog, int dx, int dy);
  std::string list_path() const;
  // Whether the task shown in grid row `row` has a running transfer.
  bool transferring(int32_t row) const;
  // The toolbar's Stop and the row commands follow the selected task whenever that task or the
  // selection changes.
  void follow_selected_task();
  // Widens the SN column to the largest task number; the title column gives up the room.
  void fit_columns(int largest_number);

  std::string start_folder_;
  task_state state_;
  row_handle_map row_handles_;
  window_desktop desktop_;
  dialogs forms_;
  config_map* settings_map_ = nullptr;
  task_model* tasks_ = nullptr;
  grid_style* grid_style_ = nullptr;
  end_notice end_notice_;
  std::unique_ptr<task_environment> env_;
  bool shown_ = false;
  bool attempt_running_ = false;
  help_window* help_ = nullptr;
  QStringList waiting_addresses_;
};

}  // namespace gf::ui
