// The grid's model over the task records, checked by Qt's model tester as rows appear, change and go.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "glimmerfetch/ui/task_model.h"

namespace gf::ui {
namespace {

detail_thing texts(task_id id, const char* status) {
  return {std::to_string(id + 1), "clip " + std::to_string(id), status, "1.50 MB", "v" + std::to_string(id)};
}

TEST(TaskModel, FollowsTheRecordsAsTasksArriveChangeAndGo) {
  task_records table;
  task_model model(table);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  int widest = -1;
  QObject::connect(&model, &task_model::largest_number_changed, [&](int n) { widest = n; });
  auto ids = [&] {
    std::vector<task_id> out;
    for (int r = 0; r < model.rowCount(); ++r) out.push_back(model.task_at(r));
    return out;
  };

  // Empty: one blank row.
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 2).data().toString(), "");
  EXPECT_EQ(model.task_at(0), -1);

  // Rows the table gained show with the first event; the blank row becomes the first task's.
  for (task_id id = 0; id < 3; ++id) table.append(id, texts(id, "Done"));
  model.task_changed(2, task_phase::ended, {});
  EXPECT_EQ(ids(), (std::vector<task_id>{0, 1, 2}));
  EXPECT_EQ(widest, 3);

  // A running task shows its figures only while it transfers.
  table.append(7, texts(7, "37 %"));
  model.task_changed(7, task_phase::transferring, {37, 370, 1000, 100});
  EXPECT_EQ(model.row_of(7), 3);
  EXPECT_EQ(model.index(3, task_model::status_column).data().toString(), "37 %");
  EXPECT_EQ(model.index(3, 0).data(task_model::percent_role).toInt(), 37);
  EXPECT_EQ(model.index(3, 0).data(task_model::seconds_left_role).toLongLong(), 7);
  EXPECT_EQ(model.phase(3), task_phase::transferring);
  EXPECT_EQ(widest, 8);

  // Waiting to retry: no bar; the row tells where it broke off and when the next try comes.
  table.update(7, texts(7, "Retry"));
  model.task_changed(7, task_phase::waiting_retry, {37, 370, 1000, 0, 2, 4, 8});
  EXPECT_EQ(model.index(3, task_model::status_column).data(Qt::AccessibleDescriptionRole).toString(),
            "Broken off at 37 %; try 2 of 4 in 0:08");
  EXPECT_FALSE(model.index(3, 0).data(task_model::percent_role).isValid());
  EXPECT_EQ(model.index(3, 0).data(task_model::phase_role).toInt(), static_cast<int>(task_phase::waiting_retry));
  model.task_changed(7, task_phase::transferring, {37, 370, 1000, 100});

  // Deleting rows above keeps the task's events on its row.
  ASSERT_TRUE(model.remove_row(0));
  ASSERT_TRUE(model.remove_row(0));
  EXPECT_EQ(ids(), (std::vector<task_id>{2, 7}));
  table.update(7, texts(7, "Done"));
  model.task_changed(7, task_phase::ended, {});
  EXPECT_EQ(model.index(1, task_model::status_column).data().toString(), "Done");
  EXPECT_FALSE(model.index(1, 0).data(task_model::percent_role).isValid());

  // The last rows go; the blank row stays. An event for a deleted task changes nothing.
  ASSERT_TRUE(model.remove_row(1));
  EXPECT_EQ(widest, 3);
  ASSERT_TRUE(model.remove_row(0));
  EXPECT_FALSE(model.remove_row(0));
  model.task_changed(7, task_phase::transferring, {50, 500, 1000, 100});
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.task_at(0), -1);

  table.append(8, texts(8, "Fail"));
  model.reload();
  EXPECT_EQ(ids(), (std::vector<task_id>{8}));
}

}  // namespace
}  // namespace gf::ui
