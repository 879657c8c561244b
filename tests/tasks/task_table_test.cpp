#include <gtest/gtest.h>

#include <limits>

#include "glimmerfetch/tasks/List_make.h"

namespace {

gf::detail_thing record_of(int32_t index) {
  return {std::to_string(index + 1), "/videos/" + std::to_string(index) + ".mp4", "0 %", "1 Bytes",
          "id" + std::to_string(index)};
}

// After a row is deleted, each task still finds its own row and record; the deleted task's worker can
// no longer write anywhere, and a new task goes to the new bottom row.
TEST(TaskRecords, RowsStayBoundToTheirTasksAcrossDeletions) {
  gf::task_records table;
  table.reserve(3);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(table.append(i, record_of(i)), i + 1);

  ASSERT_TRUE(table.remove_row(2));  // task 1
  EXPECT_EQ(table.row_count(), 3);
  EXPECT_EQ(table.row_of(0), 1);
  EXPECT_EQ(table.row_of(1), 0);
  EXPECT_EQ(table.row_of(2), 2);
  EXPECT_EQ(table.row_of(3), 3);
  EXPECT_EQ(table.task_at_row(2), 2);
  EXPECT_EQ(table.record_at_row(2)->video_id, "id2");

  auto moved = record_of(3);
  moved.status = "Done";
  EXPECT_EQ(table.update(3, moved), 3);
  EXPECT_EQ(table.record(3)->status, "Done");
  EXPECT_EQ(table.update(1, record_of(1)), 0);
  EXPECT_FALSE(table.record(1).has_value());

  EXPECT_EQ(table.append(4, record_of(4)), 4);
  ASSERT_TRUE(table.remove_row(1));
  EXPECT_EQ(table.row_of(4), 3);
}

// "list_maximum" is the user's number: the largest one still leaves a table that works.
TEST(TaskRecords, TheLargestListMaximumStillMakesAWorkingTable) {
  gf::task_records table;
  table.reserve(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(table.append(0, record_of(0)), 1);
  EXPECT_EQ(table.record_at_row(1).value().title, record_of(0).title);
}

TEST(TaskRecords, RefusesWhatCannotBeARow) {
  gf::task_records table;
  table.reserve(-1);
  EXPECT_EQ(table.append(-1), 0);
  EXPECT_EQ(table.append(0), 1);
  EXPECT_EQ(table.append(0), 0);
  EXPECT_EQ(table.update(7, record_of(7)), 0);
  EXPECT_FALSE(table.remove_row(0));
  EXPECT_FALSE(table.remove_row(2));
  EXPECT_EQ(table.task_at_row(0), -1);
  EXPECT_EQ(table.task_at_row(2), -1);
  EXPECT_FALSE(table.record_at_row(2).has_value());
  EXPECT_EQ(table.row_count(), 1);
}

TEST(RunningCounter, StaysBetweenZeroAndTheLimit) {
  gf::running_counter running;
  EXPECT_FALSE(running.lower());
  EXPECT_EQ(running.value(), 0);
  for (int i = 0; i < gf::running_limit; ++i) EXPECT_TRUE(running.try_raise(gf::running_limit));
  EXPECT_FALSE(running.try_raise(gf::running_limit));
  EXPECT_EQ(running.value(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(running.lower());
  EXPECT_FALSE(running.lower());
  EXPECT_EQ(running.value(), 0);
}

}  // namespace
