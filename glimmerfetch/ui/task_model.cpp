/*
 * Serves the task grid from the shared task_records table without copying its texts. Display roles
 * read a row's texts through visit_row, while the phase and figures of tasks that have not ended
 * sit in live_, which task_changed fills. shown_ counts the task rows the view has been told of,
 * and grid row r is table row r + 1. With no task shown, the model still reports one blank row.
 * The first task takes that row over, and removing the last task gives it back, by a dataChanged
 * rather than a row insertion or removal.
 */
#include "glimmerfetch/ui/task_model.h"

#include <QCoreApplication>

#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/downloading/worker.h"
#include "glimmerfetch/ui/core_texts.h"
#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {
namespace {

// Only marked for translation here; headerData translates each at display time, indexed by the
// columns enum, so the order must follow that enum.
const char* const column_titles[task_model::column_count] = {
    QT_TRANSLATE_NOOP("gf::ui::task_model", "SN"), QT_TRANSLATE_NOOP("gf::ui::task_model", "Title"),
    QT_TRANSLATE_NOOP("gf::ui::task_model", "Status"), QT_TRANSLATE_NOOP("gf::ui::task_model", "Bytes")};

// Any column past status, bytes_column included, gives the bytes text.
const std::string& cell(const detail_thing& texts, int column) {
  switch (column) {
    case task_model::sn_column:
      return texts.sn;
    case task_model::title_column:
      return texts.title;
    case task_model::status_column:
      return texts.status;
    default:
      return texts.bytes;
  }
}

// A cell as shown: the core's own words in the user's language, a video's title as the service gave it.
QString shown_cell(const detail_thing& texts, int column) {
  const std::string& text = cell(texts, column);
  if (column == task_model::sn_column) return qtext(text);
  // The placeholder title is the core's own text, so it is translated through shown_text like the
  // status and bytes cells.
  if (column == task_model::title_column && text != placeholder_title) return qtext(text);
  return shown_text(text);
}

}  // namespace

task_model::task_model(task_records& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

int task_model::rowCount(const QModelIndex& parent) const {
  // With shown_ at 0 this still returns 1: the blank row.
  return parent.isValid() ? 0 : std::max(shown_, 1);
}

int task_model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : column_count;
}

QVariant task_model::data(const QModelIndex& index, int role) const {
  // The blank row, and any row the table has but the view has not yet been told of, gives an empty
  // display text and nothing for the other roles.
  if (!index.isValid() || index.row() >= shown_)
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  const int column = index.column();
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    QString text;
    // Table rows count from 1, grid rows from 0: grid row 0 is table row 1.
    table_.visit_row(index.row() + 1,
                     [&](int32_t, const detail_thing& texts) { text = shown_cell(texts, column); });
    return text;
  }

  const task_id id = table_.task_at_row(index.row() + 1);
  const auto running = live_.find(id);
  // A task absent from live_ counts as ended, so the figures roles give nothing for it.
  const task_phase phase = running == live_.end() ? task_phase::ended : running->second.phase;
  if (role == phase_role) return static_cast<int>(phase);
  // While waiting to retry, the tooltip describes the retry on every column, but the accessible
  // description only on the status column.
  if (phase == task_phase::waiting_retry) {
    const QString description = shown_text(retry_description(running->second.figures));
    if (role == Qt::ToolTipRole) return description;
    if (role == Qt::AccessibleDescriptionRole && column == status_column) return description;
    return {};
  }
  if (phase != task_phase::transferring) {
    // A task that does not transfer keeps the long title readable in a tooltip.
    if (role == Qt::ToolTipRole && column == title_column) return data(index, Qt::DisplayRole);
    return {};
  }
  const task_figures& f = running->second.figures;
  switch (role) {
    case Qt::ToolTipRole:
      return shown_text(progress_text(f));
    case Qt::AccessibleDescriptionRole:
      return column == status_column ? QVariant(shown_text(progress_text(f))) : QVariant();
    case percent_role:
      return f.percent;
    case done_role:
      return qint64{f.done};
    case total_role:
      return qint64{f.total};
    case speed_role:
      return qint64{f.speed};
    case seconds_left_role:
      return qint64{seconds_left(f)};
    default:
      return {};
  }
}

QVariant task_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= column_count) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return tr(column_titles[section]);
  return {};
}

Qt::ItemFlags task_model::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void task_model::reload() {
  beginResetModel();
  // live_ is emptied with the reset; a task's phase and figures return with its next task_changed.
  shown_ = table_.row_count();
  live_.clear();
  endResetModel();
  emit largest_number_changed(largest_number());
}

void task_model::show_new_rows() {
  const int rows = table_.row_count();
  if (rows <= shown_) return;
  if (shown_ == 0) {
    // The blank row becomes the first task's row; the view's row count stays 1 until the insertion.
    shown_ = 1;
    emit dataChanged(index(0, 0), index(0, column_count - 1));
  }
  // Still true only when more than one row arrived: with 0 shown and 3 table rows, row 0 is
  // repainted and rows 1..2 are inserted.
  if (rows > shown_) {
    beginInsertRows({}, shown_, rows - 1);
    shown_ = rows;
    endInsertRows();
  }
  emit largest_number_changed(largest_number());
}

void task_model::task_changed(task_id id, task_phase phase, const task_figures& figures) {
  // Rows are shown first so that row_of can find a task added since the last update.
  show_new_rows();
  if (phase == task_phase::ended)
    live_.erase(id);
  else
    live_[id] = {phase, figures};
  const int row = row_of(id);
  // row_of gives -1 for a task without a shown row, so nothing is repainted for it.
  if (row >= 0) emit dataChanged(index(row, 0), index(row, column_count - 1));
}

bool task_model::remove_row(int row) {
  if (row < 0 || row >= shown_) return false;
  // Read before the removal, while the row still maps to this task; it is used below to drop the
  // task from live_.
  const task_id id = table_.task_at_row(row + 1);
  if (shown_ == 1) {
    // The last task row stays as the blank row.
    table_.remove_row(row + 1);
    shown_ = 0;
    emit dataChanged(index(0, 0), index(0, column_count - 1));
  } else {
    // The table shrinks between begin and end, so the view reads the smaller count only after it
    // has been told of the removal.
    beginRemoveRows({}, row, row);
    table_.remove_row(row + 1);
    --shown_;
    endRemoveRows();
  }
  live_.erase(id);
  emit largest_number_changed(largest_number());
  return true;
}

int task_model::row_of(task_id id) const {
  const int row = table_.row_of(id) - 1;
  // A table row beyond shown_ is one the view has not yet been told of.
  return row < shown_ ? row : -1;
}

task_id task_model::task_at(int row) const {
  return row >= 0 && row < shown_ ? table_.task_at_row(row + 1) : -1;
}

task_phase task_model::phase(int row) const {
  const auto it = live_.find(task_at(row));
  return it == live_.end() ? task_phase::ended : it->second.phase;
}

int task_model::largest_number() const {
  // Tasks get rising ids and are only ever added at the end, so the last row has the largest.
  return shown_ > 0 ? table_.task_at_row(shown_) + 1 : 0;
}

}  // namespace gf::ui
