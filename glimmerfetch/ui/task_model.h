// The task grid's model: a view of the core's task records, one row per task in the table's order, with
// typed roles for a running task's figures beside the display texts, so the progress bar and the tooltip
// read numbers instead of parsing texts. It holds no copy of a cell: a loaded list of thousands of
// entries costs it nothing per entry. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <unordered_map>

#include "glimmerfetch/downloading/task.h"
#include "glimmerfetch/tasks/task_table.h"

namespace gf::ui {

class task_model : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum columns { sn_column, title_column, status_column, bytes_column, column_count };
  // Roles beside the display texts. The figures roles hold a value only while the task transfers.
  enum roles {
    percent_role = Qt::UserRole + 1,  // int 0..100 of the whole file
    done_role,                        // qint64 bytes in the file
    total_role,                       // qint64 bytes of the stream
    speed_role,                       // qint64 bytes per second
    seconds_left_role,                // qint64, -1 while unknown
    phase_role,                       // int, a task_phase: ended for a task of no phase
  };

  explicit task_model(task_records& table, QObject* parent = nullptr);

  // An empty grid still shows one blank row, as it always has.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Shows the table's rows afresh (after the list is loaded).
  void reload();
  // Task `id` is in `phase` with new texts and figures (the figures count while it transfers or waits to
  // retry). Rows the table has gained since are shown first; nothing happens when `id` has no row any more.
  void task_changed(task_id id, task_phase phase, const task_figures& figures);
  // Removes grid row `row` (0 is the first task) from the table and the view.
  bool remove_row(int row);

  // Row of `id`, -1 when it has none.
  int row_of(task_id id) const;
  // Task shown in `row`, -1 when the row shows none (the blank row of an empty grid).
  task_id task_at(int row) const;
  // The phase of the task in `row`: ended for a task that does not run (or no task).
  task_phase phase(int row) const;
  // The largest task number (SN) shown, 0 when none.
  int largest_number() const;

 signals:
  // The largest task number shown has changed; the view widens the SN column to fit.
  void largest_number_changed(int number);

 private:
  void show_new_rows();

  task_records& table_;
  int shown_ = 0;  // task rows the view knows of; the table may be ahead until its event arrives
  struct live {
    task_phase phase = task_phase::ended;
    task_figures figures;
  };
  std::unordered_map<task_id, live> live_;  // tasks that have not ended
};

}  // namespace gf::ui
