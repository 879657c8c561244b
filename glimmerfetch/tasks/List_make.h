// The download list with its list file and log page; the download session owns the one of the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "glimmerfetch/tasks/sparse_text.h"
#include "glimmerfetch/tasks/task_table.h"

namespace gf {

// What is known about the last download of each video, keyed by video identifier and kept in the order
// the entries were made: loaded entries in file order, then each new or re-made entry at the end.
//
// Two guards with different jobs. `busy` is the setters' own: a setter that finds another setter at work
// drops its update (a lost percentage is repaired by the next one). `guard_` keeps inserts, erasures and
// walks of `entries` from overlapping; every operation takes it briefly, and nothing waits on `busy`.
class ListMake {
 public:
  // Thousands of entries are loaded at start-up, and each costs what this takes: the texts the list file
  // holds are strings, those only a download of this run sets are sparse, and the small members come last
  // so that no padding falls between the texts.
  struct _ {
    std::string video_id;
    sparse_text file_name;
    std::string bytes;
    sparse_text length_text;
    sparse_text start_time;
    sparse_text folder;
    sparse_text finish_time;
    std::string title;
    int32_t percent = 0;
    bool this_run = false;  // made by a download of this run; only such entries reach the log page
    bool done = false;
  };

  // Source of the "mm/dd/yyyy hh:nn:ss" local time stamps; replaceable so pages can be compared exactly.
  using time_source = std::string (*)();

  ListMake();
  explicit ListMake(time_source now);
  ListMake(const ListMake&) = delete;
  ListMake& operator=(const ListMake&) = delete;

  // Resets the entry of `video_id` to a fresh one made by this run, stamped with the current time, and
  // moves it to the end of the list.
  void add_entry(const std::string& video_id);

  // The setters make the entry at the end when it is missing, and drop the update when another setter is
  // busy: true when the value was stored. A caller whose value must not be lost tries again.
  bool set_title(const std::string& video_id, const std::string& text);
  bool set_file(const std::string& video_id, const std::string& file_name, const std::string& folder);
  bool set_bytes(const std::string& video_id, const std::string& text);
  bool set_length_text(const std::string& video_id, const std::string& text);
  bool set_percent(const std::string& video_id, int32_t value);
  bool set_done(const std::string& video_id, bool flag);
  bool set_finish_time(const std::string& video_id);

  void remove_entry(const std::string& video_id);

  // Makes room in the index for `list_maximum` entries, the most a saved list holds, so that loading one
  // does not rebuild the index as it grows (a negative count reserves nothing).
  void reserve(int32_t list_maximum);

  // List file "glimmerfetch.lst". load_list: 1 when read; 0 when it could not be opened or read, and the
  // file is then created empty if it did not exist. Each line read makes its entry anew at the end.
  // save_list writes the last `limit` entries (the newest) in the list's order and replaces
  // the old file only once the new one is complete: 1 when written, 0 with the old file untouched.
  // Once load_list(path) has found a file it could not read, save_list never writes (returns 0): that
  // file may hold the user's only copy of the history.
  int32_t load_list(const std::string& path);
  int32_t load_list(std::istream& in);
  int32_t save_list(const std::string& path, int32_t limit) const;
  // Takes every entry of `other`, and what it learned of its list file, in place of this list's own;
  // `other` keeps this list's former entries. For a list read on another thread.
  void take_over(ListMake& other);
  // The list file's text for the last `limit` entries.
  std::string list_text(int32_t limit) const;

  // Log page "log.htm" of this run's downloads. write_log replaces the page whole: 1, or 0 with the old
  // page untouched.
  std::string render_log() const;
  int32_t write_log(const std::string& path) const;

  std::optional<_> find(const std::string& video_id) const;
  std::size_t size() const;
  bool is_busy() const { return busy.test(); }

  // Calls f(const _&) for every entry in the list's order while holding the list's lock: f must not
  // call back into this list.
  template <class F>
  void for_each_entry(F f) const {
    const std::lock_guard lock(guard_);
    for (const _& entry : entries) f(entry);
  }

 private:
  template <class F>
  bool update_entry(const std::string& video_id, F store);
  // Both expect guard_ to be held. The entry of `video_id`, made empty at the end when missing.
  _& entry_locked(const std::string& video_id);
  // Puts `entry` at the end in place of any entry of the same identifier.
  void replace_locked(_ entry);
  // Indexes the last entry, which replaces any earlier one of its identifier.
  void index_last_locked();

  // The entries by identifier, read from the entries themselves: open addressing with linear probing, so
  // indexing a loaded entry costs no allocation of its own.
  class id_index {
   public:
    using iterator = std::list<_>::iterator;
    // Room for `count` entries without growing.
    void reserve(std::size_t count);
    std::optional<iterator> find(std::string_view id) const;
    // Indexes `at` under its identifier; returns the entry it displaces, if any.
    std::optional<iterator> put(iterator at);
    void erase(std::string_view id);

   private:
    struct slot {
      std::size_t mark = 0;  // the identifier's hash with the top bit set; 0 while the slot is free
      iterator at;
    };
    void rebuild(std::size_t capacity);
    std::vector<slot> slots_;  // a power of two of them, at most three quarters used
    std::size_t used_ = 0;
  };

  std::atomic_flag busy;
  std::atomic<bool> keep_list_file_{false};  // the list file exists but could not be read
  std::list<_> entries;                      // in the list's order
  // Keyed by the entry's own identifier, so a loaded entry holds its identifier once.
  id_index by_id_;
  mutable std::mutex guard_;
  // Held from taking the text to renaming the file, so that of two workers saving at once the later
  // state is the one left on disk.
  mutable std::mutex file_guard_;
  time_source now_;
};

// Setters drop an update when another setter is busy; the values that describe a download for good are
// repeated through this until they are stored.
template <class Setter>
void store(Setter setter) {
  while (!setter()) std::this_thread::yield();
}

// What the main window shows at start-up: one row in `table` per entry of `list`, in the list's order,
// with task indexes taken from `next_index` (the program passes `task_count`). Returns the rows added.
int32_t load_task_rows(const ListMake& list, task_records& table, std::atomic<int32_t>& next_index);

// Downloads under way at once unless the settings say otherwise.
inline constexpr int32_t running_limit = 3;

}  // namespace gf
