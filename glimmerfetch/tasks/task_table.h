// The records behind the task grid's rows, and the counters the window, the add-task procedure and the
// download workers share.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gf {

// One task row: the four texts the grid shows and the video behind them.
struct detail_thing {
  std::string sn;
  std::string title;
  std::string status;
  std::string bytes;
  std::string video_id;
};

// Records addressed by task index (task number minus 1), together with the order of the grid's task rows.
// A task keeps its record and its index when rows above it are removed; only its row number changes, so
// whoever writes a row asks row_of() at the moment of writing instead of remembering a number. The table
// grows with every task; it has no capacity to overrun. All operations are safe from any thread.
class task_records {
 public:
  // Forgets every task and makes room for `list_maximum` of them (a negative capacity counts as 0).
  void reserve(int32_t list_maximum);

  // Gives task `index` the next row at the bottom of the grid and `record` as its record. Returns that
  // row (1 for the first task row; row 0 is the grid's header), or 0 when `index` is negative or already
  // has a row.
  int32_t append(int32_t index, detail_thing record = {});
  // The same with the record made in place by f(detail_thing&), under the table's lock: a list of
  // thousands of rows is loaded at start-up, and each moved record would cost five strings' moves.
  template <class F>
  int32_t append_made(int32_t index, F make) {
    const std::lock_guard lock(guard_);
    return append_made_locked(index, make);
  }
  // Many rows under one taking of the lock: calls each(add), where add(index, make) is append_made.
  // `each` must not call back into the table otherwise.
  template <class F>
  void append_many(F each) {
    const std::lock_guard lock(guard_);
    each([this](int32_t index, auto make) { return this->append_made_locked(index, make); });
  }

  // Replaces the record of task `index` and returns its current row; 0, storing nothing, when the task
  // has no row (never appended, or its row was removed).
  int32_t update(int32_t index, const detail_thing& record);

  // Current grid row of task `index`, 0 when it has none.
  int32_t row_of(int32_t index) const;
  // Task index shown in grid row `row`, -1 when the row shows no task.
  int32_t task_at_row(int32_t row) const;

  std::optional<detail_thing> record(int32_t index) const;
  // Calls f(task index, const detail_thing&) for grid row `row` while holding the table's lock, so a
  // reader that only looks (a view painting cells) copies nothing; f must not call back into the table.
  // False when the row shows no task.
  template <class F>
  bool visit_row(int32_t row, F f) const {
    const std::lock_guard lock(guard_);
    if (!is_row_locked(row)) return false;
    const int32_t index = rows_[static_cast<std::size_t>(row) - 1];
    f(index, *records_[static_cast<std::size_t>(index)]);
    return true;
  }
  std::optional<detail_thing> record_at_row(int32_t row) const;

  // Removes grid row `row` and its task's record; the rows below move up by one. False when the row
  // shows no task.
  bool remove_row(int32_t row);

  // Number of task rows.
  int32_t row_count() const;
  // Takes every record and row of `other` in place of this table's own, which `other` keeps.
  void take_over(task_records& other);

 private:
  // Each expects guard_ to be held.
  template <class F>
  int32_t append_made_locked(int32_t index, F& make) {
    if (index < 0 || record_locked(index) != nullptr) return 0;
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= records_.size()) records_.resize(slot + 1);
    make(records_[slot].emplace());
    rows_.push_back(index);
    return static_cast<int32_t>(rows_.size());
  }
  int32_t row_locked(int32_t index) const;
  const detail_thing* record_locked(int32_t index) const;
  bool is_row_locked(int32_t row) const;

  mutable std::mutex guard_;
  // The record of task index i at records_[i]: indexes are handed out one after another from 0, so a
  // list of thousands of tasks costs no map node per task. Empty once the task's row is removed.
  std::vector<std::optional<detail_thing>> records_;
  std::vector<int32_t> rows_;  // task index of grid row r at rows_[r - 1]
};

// Tasks under way, from the offer of a format selection to the end of the task. Raised only below a
// limit and never lowered below 0, each as one atomic step, so the add-task procedure (GUI thread) and
// the workers cannot push it out of range between a check and a change.
class running_counter {
 public:
  // Raises the count by one when it is below `limit`; false (count unchanged) otherwise.
  bool try_raise(int32_t limit);
  // Lowers the count by one when it is above 0; false when it was already 0.
  bool lower();
  int32_t value() const { return value_.load(); }

 private:
  std::atomic<int32_t> value_{0};
};

}  // namespace gf
