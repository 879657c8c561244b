// The main window: the task grid, the toolbar and menus, its dialogs, and the commands on the selected
// row. The download session does the work; the window shows it and asks it.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "glimmerfetch/downloading/task_session.h"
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
class address_intake;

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
  TGF_MainForm(task_session& session, runtime_settings& settings, QWidget* parent = nullptr);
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
  void task_changed(task_id id, task_phase phase, const detail_thing& texts, const task_figures& figures);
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
  task_session& session() { return session_; }
  address_intake& intake() { return *intake_; }
  const std::string& start_folder() const { return session_.start_folder(); }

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
  void ResumeClick();
  void OpenFileClick();
  void ShowInFolderClick();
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
  QAction* Resume = nullptr;
  QAction* OpenFile = nullptr;
  QAction* ShowInFolder = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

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
  std::optional<int32_t> list_maximum();
  void place_and_run(QDialog* dialog, int dx, int dy);
  // The task shown in grid row `row` (the header row is 0), -1 for none.
  task_id task_in(int32_t row) const;
  // The toolbar's Stop and the row commands follow the selected task whenever that task or the
  // selection changes.
  void follow_selected_task();
  // The finished file of task `id`: for a "Done" row whose file the session knows, else none.
  std::optional<QString> file_of(task_id id) const;
  // The file of the selected row, when it is still there; otherwise the user is told and none.
  std::optional<QString> selected_file();
  // Widens the SN column to the largest task number; the title column gives up the room.
  void fit_columns(int largest_number);

  task_session& session_;
  runtime_settings& settings_;
  config_map* settings_map_ = nullptr;
  window_desktop desktop_;
  dialogs forms_;
  task_model* tasks_ = nullptr;
  grid_style* grid_style_ = nullptr;
  address_intake* intake_ = nullptr;
  end_notice end_notice_;
  bool shown_ = false;
  // Tasks from this one on were started by this run; those before it were loaded from the list.
  task_id first_own_task_ = 0;
  help_window* help_ = nullptr;
};

}  // namespace gf::ui
