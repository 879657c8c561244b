/*
 * Keeps one entry per video id in a list kept in insertion order, with a linear-probing hash index
 * from id to list node so a lookup needs no scan. add_entry stamps a new entry from the injected
 * time source and appends it, dropping any earlier node with that id. The set_ methods create a
 * bare entry for an unknown id, but give up while another setter runs. The public methods take
 * guard_ before touching the list or the index.
 */
#include "glimmerfetch/tasks/List_make.h"

#include <algorithm>
#include <functional>
#include <utility>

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
  // The stamp is taken before the lock, so the clock call never runs while guard_ is held.
  fresh.start_time = now_();
  const std::lock_guard lock(guard_);
  replace_locked(std::move(fresh));
}

// Caller holds guard_. Appends an entry with only its id set when none exists, so a setter never
// fails for an unknown id.
ListMake::_& ListMake::entry_locked(const std::string& video_id) {
  if (const std::optional<std::list<_>::iterator> found = by_id_.find(video_id)) {
    const std::list<_>::iterator at = *found;
    return *at;
  }
  _& made = entries.emplace_back();
  made.video_id = video_id;
  by_id_.put(std::prev(entries.end()));
  return made;
}

void ListMake::replace_locked(_ entry) {
  // Appended first, then indexed: put hands back the node an equal id pointed to before, which is
  // unlinked so each id keeps one node and a re-added id moves to the end.
  entries.push_back(std::move(entry));
  index_last_locked();
}

void ListMake::index_last_locked() {
  const auto displaced = by_id_.put(std::prev(entries.end()));
  if (displaced) entries.erase(*displaced);
}

namespace {
// The top bit is forced on in every mark, so a mark is never 0 and 0 can mean an empty slot.
constexpr std::size_t taken = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);
std::size_t mark_of(std::string_view id) {
  return std::hash<std::string_view>{}(id) | taken;
}
}  // namespace

void ListMake::id_index::reserve(std::size_t count) {
  // Finds the smallest power of two from 16 whose three quarters hold count. For 100, the sizes
  // 16, 32, 64 and 128 hold 12, 24, 48 and 96, so the result is 256; the table only grows here.
  std::size_t capacity = 16;
  while (capacity / 4 * 3 < count) capacity *= 2;
  if (capacity > slots_.size()) rebuild(capacity);
}

void ListMake::id_index::rebuild(std::size_t capacity) {
  std::vector<slot> old = std::exchange(slots_, std::vector<slot>(capacity));
  const std::size_t mask = capacity - 1;
  for (const slot& s : old) {
    if (s.mark == 0) continue;
    std::size_t i = s.mark & mask;
    while (slots_[i].mark != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::optional<ListMake::id_index::iterator> ListMake::id_index::find(std::string_view id) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t mark = mark_of(id), mask = slots_.size() - 1;
  // Probes onward from the home slot; growth keeps the load at or under three quarters, so an
  // empty slot always ends a miss.
  for (std::size_t i = mark & mask;; i = (i + 1) & mask) {
    const slot& s = slots_[i];
    if (s.mark == 0) return std::nullopt;
    if (s.mark == mark && s.at->video_id == id) return s.at;
  }
}

std::optional<ListMake::id_index::iterator> ListMake::id_index::put(iterator at) {
  // Grows before an insert would pass three quarters: with 16 slots and 12 used, 13 * 4 = 52 > 48,
  // so it rebuilds to 32.
  if ((used_ + 1) * 4 > slots_.size() * 3) rebuild(std::max<std::size_t>(16, slots_.size() * 2));
  const std::size_t mark = mark_of(at->video_id), mask = slots_.size() - 1;
  for (std::size_t i = mark & mask;; i = (i + 1) & mask) {
    slot& s = slots_[i];
    if (s.mark == 0) {
      s = {mark, at};
      ++used_;
      return std::nullopt;
    }
    // An equal id keeps its slot and used_ stays the same; the old node is handed back for the
    // caller to erase.
    if (s.mark == mark && s.at->video_id == at->video_id) return std::exchange(s.at, at);
  }
}

void ListMake::id_index::erase(std::string_view id) {
  if (slots_.empty()) return;
  const std::size_t mark = mark_of(id), mask = slots_.size() - 1;
  std::size_t gap = mark & mask;
  for (;; gap = (gap + 1) & mask) {
    const slot& s = slots_[gap];
    if (s.mark == 0) return;
    if (s.mark == mark && s.at->video_id == id) break;
  }
  // Move back every later slot of the run whose home lies outside the stretch from the gap to it, so
  // that no probe for it stops early at the freed slot.
  for (std::size_t next = (gap + 1) & mask; slots_[next].mark != 0; next = (next + 1) & mask) {
    const std::size_t home = slots_[next].mark & mask;
    // A slot stays when its home lies after the gap and up to next, in ring order. With mask 15,
    // gap 14 and next 1, homes 15, 0 and 1 stay and any other moves into the gap.
    const bool stays = gap <= next ? gap < home && home <= next : gap < home || home <= next;
    if (stays) continue;
    slots_[gap] = slots_[next];
    gap = next;
  }
  slots_[gap] = {};
  --used_;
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
  // Stamped before update_entry, so the clock is read even when the update is dropped.
  const std::string stamp = now_();
  return update_entry(video_id, [&](_& e) { e.finish_time = stamp; });
}

void ListMake::remove_entry(const std::string& video_id) {
  const std::lock_guard lock(guard_);
  const auto it = by_id_.find(video_id);
  if (!it) return;
  // The index is erased while the node still exists, because its probe reads the node's video_id;
  // the found list iterator stays valid for the list erase.
  by_id_.erase(video_id);
  entries.erase(*it);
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
  if (!it) return std::nullopt;
  return **it;
}

std::size_t ListMake::size() const {
  const std::lock_guard lock(guard_);
  return entries.size();
}

int32_t load_task_rows(const ListMake& list, task_records& table, std::atomic<int32_t>& next_index) {
  int32_t added = 0;
  // Each lock once for the whole list; nowhere else holds both, so the order cannot meet its reverse.
  table.append_many([&](auto add) {
    list.for_each_entry([&](const ListMake::_& e) {
      // Each entry takes the next shared index even when add refuses it; the row shows index + 1
      // as its number.
      const int32_t index = next_index.fetch_add(1);
      const auto make = [&](detail_thing& row) {
        row.sn = std::to_string(index + 1);
        row.title = e.title;
        row.status = e.done ? "Done" : "Fail";
        row.bytes = e.bytes;
        row.video_id = e.video_id;
      };
      // add returns 0 for a negative or already used index, and such entries are not counted.
      if (add(index, make) != 0) ++added;
    });
  });
  return added;
}

}  // namespace gf
