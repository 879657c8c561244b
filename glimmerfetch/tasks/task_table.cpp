/*
 * Stores each task's record in a vector slot at its index, and the grid's order in rows_, a list
 * of those indexes. A row number is a position in rows_ plus 1, found by linear search. The public
 * task_records members take guard_ and call the *_locked helpers, which expect it held.
 * running_counter is a separate lock-free atomic count.
 */
#include "glimmerfetch/tasks/task_table.h"

#include <algorithm>

namespace gf {

void task_records::reserve(int32_t list_maximum) {
  const std::lock_guard lock(guard_);
  // Clearing first makes reserve a reset as well as a sizing.
  records_.clear();
  rows_.clear();
  // Room only: a "list_maximum" far beyond any real list must not reserve gigabytes up front.
  constexpr int32_t most_reserved = 100000;
  const auto capacity = static_cast<std::size_t>(std::clamp(list_maximum, 0, most_reserved));
  records_.reserve(capacity);
  rows_.reserve(capacity);
}

int32_t task_records::append(int32_t index, detail_thing record) {
  return append_made(index, [&](detail_thing& made) { made = std::move(record); });
}

const detail_thing* task_records::record_locked(int32_t index) const {
  const auto slot = static_cast<std::size_t>(index);
  // A negative index fails the first test before the cast value is used.
  return index >= 0 && slot < records_.size() && records_[slot] ? &*records_[slot] : nullptr;
}

int32_t task_records::row_locked(int32_t index) const {
  // Linear search: with rows_ {4, 7, 9}, index 7 gives row 2, and an index without a row gives 0.
  const auto pos = std::find(rows_.begin(), rows_.end(), index);
  return pos == rows_.end() ? 0 : static_cast<int32_t>(pos - rows_.begin()) + 1;
}

bool task_records::is_row_locked(int32_t row) const {
  return row >= 1 && static_cast<std::size_t>(row) <= rows_.size();
}

int32_t task_records::update(int32_t index, const detail_thing& record) {
  const std::lock_guard lock(guard_);
  if (record_locked(index) == nullptr) return 0;
  records_[static_cast<std::size_t>(index)] = record;
  return row_locked(index);
}

int32_t task_records::row_of(int32_t index) const {
  const std::lock_guard lock(guard_);
  return row_locked(index);
}

int32_t task_records::task_at_row(int32_t row) const {
  const std::lock_guard lock(guard_);
  return is_row_locked(row) ? rows_[static_cast<std::size_t>(row) - 1] : -1;
}

std::optional<detail_thing> task_records::record(int32_t index) const {
  const std::lock_guard lock(guard_);
  const detail_thing* found = record_locked(index);
  if (found == nullptr) return std::nullopt;
  return *found;
}

std::optional<detail_thing> task_records::record_at_row(int32_t row) const {
  const std::lock_guard lock(guard_);
  if (!is_row_locked(row)) return std::nullopt;
  return *record_locked(rows_[static_cast<std::size_t>(row) - 1]);
}

bool task_records::remove_row(int32_t row) {
  const std::lock_guard lock(guard_);
  if (!is_row_locked(row)) return false;
  const auto pos = rows_.begin() + (row - 1);
  // The record slot stays in place, so other tasks keep their indexes; only the rows below shift.
  records_[static_cast<std::size_t>(*pos)].reset();
  rows_.erase(pos);
  return true;
}

int32_t task_records::row_count() const {
  const std::lock_guard lock(guard_);
  return static_cast<int32_t>(rows_.size());
}

bool running_counter::try_raise(int32_t limit) {
  int32_t now = value_.load();
  do {
    // On a failed exchange, now holds the current value and the limit is tested again. With limit
    // 3 and value 3, nothing changes.
    if (now >= limit) return false;
  } while (!value_.compare_exchange_weak(now, now + 1));
  return true;
}

bool running_counter::lower() {
  int32_t now = value_.load();
  do {
    if (now <= 0) return false;
  } while (!value_.compare_exchange_weak(now, now - 1));
  return true;
}

void task_records::take_over(task_records& other) {
  // scoped_lock takes both mutexes without a fixed order, so two tables taking over each other
  // cannot deadlock.
  const std::scoped_lock lock(guard_, other.guard_);
  records_.swap(other.records_);
  rows_.swap(other.rows_);
}

}  // namespace gf
