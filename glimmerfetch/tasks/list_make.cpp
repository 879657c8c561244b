#include "glimmerfetch/tasks/List_make.h"

#include <algorithm>

#include "glimmerfetch/platform/clock.h"

namespace gf {

namespace {
std::string local_time_now() {
  return platform::local_time_text();
}
}  // namespace

ListMake::ListMake() : ListMake(&local_time_now) {}

ListMake::ListMake(time_source now) : now_(now) {}

void ListMake::add_entry(const std::string& video_id) {
  _ fresh;
  fresh.video_id = video_id;
  fresh.this_run = true;
  fresh.start_time = now_();
  const std::lock_guard lock(guard_);
  replace_locked(std::move(fresh));
}

ListMake::_& ListMake::entry_locked(const std::string& video_id) {
  if (const auto it = by_id_.find(video_id); it != by_id_.end()) return *it->second;
  _& made = entries.emplace_back();
  made.video_id = video_id;
  by_id_.emplace(made.video_id, std::prev(entries.end()));
  return made;
}

void ListMake::replace_locked(_ entry) {
  entries.push_back(std::move(entry));
  index_last_locked();
}

void ListMake::index_last_locked() {
  const auto last = std::prev(entries.end());
  const auto [it, fresh] = by_id_.try_emplace(last->video_id, last);
  if (fresh) return;
  // The key views the identifier being replaced: take the key out until the new one is in place.
  auto key = by_id_.extract(it);
  entries.erase(key.mapped());
  key.key() = last->video_id;
  key.mapped() = last;
  by_id_.insert(std::move(key));
}

template <class F>
bool ListMake::update_entry(const std::string& video_id, F store) {
  // One atomic test-and-set: of two setters that meet, the later one drops its update.
  if (busy.test_and_set(std::memory_order_acquire)) return false;
  {
    const std::lock_guard lock(guard_);
    store(entry_locked(video_id));
  }
  busy.clear(std::memory_order_release);
  return true;
}

bool ListMake::set_title(const std::string& video_id, const std::string& text) {
  return update_entry(video_id, [&](_& e) { e.title = text; });
}

bool ListMake::set_file(const std::string& video_id, const std::string& file_name,
                        const std::string& folder) {
  return update_entry(video_id, [&](_& e) {
    e.file_name = file_name;
    e.folder = folder;
  });
}

bool ListMake::set_bytes(const std::string& video_id, const std::string& text) {
  return update_entry(video_id, [&](_& e) { e.bytes = text; });
}

bool ListMake::set_length_text(const std::string& video_id, const std::string& text) {
  return update_entry(video_id, [&](_& e) { e.length_text = text; });
}

bool ListMake::set_percent(const std::string& video_id, int32_t value) {
  return update_entry(video_id, [&](_& e) { e.percent = value; });
}

bool ListMake::set_done(const std::string& video_id, bool flag) {
  return update_entry(video_id, [&](_& e) { e.done = flag; });
}

bool ListMake::set_finish_time(const std::string& video_id) {
  const std::string stamp = now_();
  return update_entry(video_id, [&](_& e) { e.finish_time = stamp; });
}

void ListMake::remove_entry(const std::string& video_id) {
  const std::lock_guard lock(guard_);
  const auto it = by_id_.find(video_id);
  if (it == by_id_.end()) return;
  entries.erase(it->second);
  by_id_.erase(it);
}

void ListMake::reserve(int32_t list_maximum) {
  // As the task table: a "list_maximum" far beyond any real list must not reserve megabytes up front.
  constexpr int32_t most_reserved = 100000;
  const std::lock_guard lock(guard_);
  by_id_.reserve(static_cast<std::size_t>(std::clamp(list_maximum, 0, most_reserved)));
}

std::optional<ListMake::_> ListMake::find(const std::string& video_id) const {
  const std::lock_guard lock(guard_);
  const auto it = by_id_.find(video_id);
  if (it == by_id_.end()) return std::nullopt;
  return *it->second;
}

std::size_t ListMake::size() const {
  const std::lock_guard lock(guard_);
  return entries.size();
}

int32_t load_task_rows(const ListMake& list, task_records& table, std::atomic<int32_t>& next_index) {
  int32_t added = 0;
  list.for_each_entry([&](const ListMake::_& e) {
    const int32_t index = next_index.fetch_add(1);
    const auto make = [&](detail_thing& row) {
      row.sn = std::to_string(index + 1);
      row.title = e.title;
      row.status = e.done ? "Done" : "Fail";
      row.bytes = e.bytes;
      row.video_id = e.video_id;
    };
    if (table.append_made(index, make) != 0) ++added;
  });
  return added;
}

}  // namespace gf
