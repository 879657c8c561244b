#include "glimmerfetch/downloading/task_session.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/downloading/worker.h"
#include "glimmerfetch/platform/cores.h"
#include "glimmerfetch/platform/files.h"
#include "glimmerfetch/platform/heap.h"
#include "kovel/Kv.h"

namespace gf {
namespace {

bool same_file(const std::string& a, const std::string& b) {
  const std::string part(part_suffix);
  return a == b || a == b + part || a + part == b;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The resume record in `folder` that names `video_id`, with the name it belongs to.
std::optional<std::pair<std::string, resume_record>> record_naming(const std::string& folder,
                                                                   const std::string& video_id) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  const std::string suffix(resume_suffix);
  for (const auto& item : it) {
    const std::string name = item.path().filename().string();
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    const std::string file_name = name.substr(0, name.size() - suffix.size());
    const std::optional<resume_record> record = read_resume_record(folder + "/" + file_name);
    if (record && record->video_id == video_id) return std::pair{file_name, *record};
  }
  return std::nullopt;
}

// Lines of `in` up to its end, leaving it at its start again.
int32_t count_lines(std::istream& in) {
  std::ptrdiff_t lines = 0;
  std::string block(64 * 1024, '\0');
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::string_view text(block.data(), static_cast<std::size_t>(in.gcount()));
    // find() looks for a line's end many bytes at a time; a plain count looks at each byte.
    for (auto at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++lines;
  }
  in.clear();
  in.seekg(0);
  return static_cast<int32_t>(std::min<std::ptrdiff_t>(lines, INT32_MAX));
}

}  // namespace

// The list file as read_list_ahead() found it, for load() to take over.
struct task_session::list_read {
  ListMake list;
  task_records rows;
  std::atomic<int32_t> count{0};
  bool complete = false;  // read to its end
};

std::string file_in_use_message(const std::string& path) {
  return "\"" + path + "\" is being downloaded by another task.";
}

std::string limit_message(int32_t limit) {
  return std::to_string(limit) + " downloads total.";
}

task_session::task_session(const runtime_settings& settings, std::string start_folder)
    : settings_(settings), start_folder_(std::move(start_folder)) {}

task_session::~task_session() {
  stop_all();
}

void task_session::stop_all() {
  {
    const std::lock_guard lock(guard_);
    closing_ = true;  // a worker's end starts no queued task any more
  }
  // A queued task that an ending worker was starting when the flag went up is caught the second time.
  for (int round = 0; round < 2; ++round) {
    for (task_id id = 0; id < task_count.load(); ++id) stop(id);
    workers_.wait_all();
  }
}

int32_t task_session::download_limit() const {
  return std::clamp(settings_.max_downloads(), 1, 10);
}

bool task_session::admits_new_task() const {
  return settings_.queue_downloads() || running_count.value() < download_limit();
}

task_id task_session::open_task(download_request& request, task_phase phase) {
  const task_id id = task_count.fetch_add(1);
  detail_thing first;
  if (phase == task_phase::queued) {
    first = {std::to_string(id + 1), request.path(), queued_text, "", request.video.video_id};
  } else {
    first.title = placeholder_title;
  }
  {
    const std::lock_guard lock(guard_);
    control& c = controls_[id];
    c.phase = phase;
    if (phase == task_phase::queued) {
      c.waiting = request;
      queue_.push_back(id);
    }
  }
  task_table.append(id, first);
  shell().task_changed(id, phase, first, {});
  return id;
}

std::optional<task_id> task_session::start_download(download_request request, bool slot_held) {
  const std::string path = request.path();
  bool claimed = true;
  {
    const std::lock_guard lock(guard_);
    for (const std::string& taken : claimed_)
      if (same_file(path, taken)) claimed = false;
    if (claimed) claimed_.insert(path);
  }
  if (!claimed) {
    if (slot_held) running_count.lower();
    shell().show_message(file_in_use_message(path), application_title, message_icon::error);
    return std::nullopt;
  }

  const bool slot = slot_held || running_count.try_raise(download_limit());
  if (!slot) {
    // Past the limit the task waits in line with a list entry of its own, so a close keeps it as not done.
    make_entry(request);
    return open_task(request, task_phase::queued);
  }
  const task_id id = open_task(request, task_phase::sizing);
  run_worker(id, std::move(request));
  return id;
}

void task_session::run_worker(task_id id, download_request request) {
  workers_.start(
      [this, id, request = std::move(request)]() mutable { download_worker(*this, id, std::move(request)); });
}

void task_session::start_queued() {
  for (;;) {
    task_id id = -1;
    download_request request;
    {
      const std::lock_guard lock(guard_);
      if (closing_ || queue_.empty() || !running_count.try_raise(download_limit())) return;
      id = queue_.front();
      queue_.pop_front();
      control& c = controls_[id];
      request = std::move(*c.waiting);
      c.waiting.reset();
      c.phase = task_phase::sizing;
    }
    detail_thing placeholder;
    placeholder.title = placeholder_title;
    task_table.update(id, placeholder);
    shell().task_changed(id, task_phase::sizing, placeholder, {});
    run_worker(id, std::move(request));
  }
}

std::optional<download_request> task_session::dequeue_locked(task_id id) {
  const auto it = controls_.find(id);
  if (it == controls_.end() || it->second.phase != task_phase::queued) return std::nullopt;
  std::optional<download_request> request = std::move(it->second.waiting);
  std::erase(queue_, id);
  claimed_.erase(request->path());
  controls_.erase(it);
  return request;
}

bool task_session::stop(task_id id) {
  std::unique_lock lock(guard_);
  if (const std::optional<download_request> request = dequeue_locked(id)) {
    lock.unlock();
    // It never ran: no request was made, and it ends as a stopped task does.
    end_entry(request->video.video_id, false);
    detail_thing texts{std::to_string(id + 1), request->path(), outcome_text(task_outcome::stopped), "",
                       request->video.video_id};
    task_table.update(id, texts);
    shell().task_ended(id, task_outcome::stopped, texts);
    save_known();
    return true;
  }
  const auto it = controls_.find(id);
  if (it == controls_.end() || it->second.phase == task_phase::ended) return false;
  control& c = it->second;
  c.stop = true;
  for (kv_handle* h : c.handles) kv_stop(h);
  wake_.notify_all();
  return true;
}

bool task_session::discard_queued(task_id id) {
  std::unique_lock lock(guard_);
  const std::optional<download_request> request = dequeue_locked(id);
  lock.unlock();
  if (!request) return false;
  download_list.remove_entry(request->video.video_id);
  return true;
}

void task_session::make_entry(download_request& request) {
  if (request.entry_made) return;
  const std::string& video_id = request.video.video_id;
  download_list.add_entry(video_id);
  store([&] { return download_list.set_title(video_id, request.title); });
  store([&] { return download_list.set_file(video_id, request.file_name, request.folder); });
  store([&] { return download_list.set_length_text(video_id, request.length_text); });
  request.entry_made = true;
}

void task_session::end_entry(const std::string& video_id, bool done) {
  store([&] { return download_list.set_done(video_id, done); });
  store([&] { return download_list.set_finish_time(video_id); });
}

void task_session::save_known() {
  if (const int32_t limit = list_maximum.load(); limit >= 0) download_list.save_list(list_path(), limit);
}

task_phase task_session::phase_of(task_id id) const {
  const std::lock_guard lock(guard_);
  const auto it = controls_.find(id);
  return it == controls_.end() ? task_phase::ended : it->second.phase;
}

std::optional<task_session::resumable> task_session::resumable_of(task_id id) const {
  if (is_active(id)) return std::nullopt;
  const std::optional<detail_thing> record = task_table.record(id);
  if (!record || record->video_id.empty() || record->status == outcome_text(task_outcome::done))
    return std::nullopt;
  // This run's download knows its file; a row loaded from the list finds it through the resume records
  // of the save folder.
  resumable found;
  const auto entry = download_list.find(record->video_id);
  if (entry && !entry->file_name.empty() && !entry->folder.empty()) {
    const std::optional<resume_record> r =
        read_resume_record(entry->folder.str() + "/" + entry->file_name.str());
    if (!r || r->video_id != record->video_id) return std::nullopt;
    found = {entry->folder, entry->file_name, r->stream_line};
  } else {
    const std::string folder = settings_.save_folder_path();
    const auto named = record_naming(folder, record->video_id);
    if (!named) return std::nullopt;
    found = {folder, named->first, named->second.stream_line};
  }
  const std::string path = found.folder + "/" + found.file_name;
  if (!exists(path + std::string(part_suffix))) return std::nullopt;
  {
    const std::lock_guard lock(guard_);
    for (const std::string& taken : claimed_)
      if (same_file(path, taken)) return std::nullopt;
  }
  return found;
}

void task_session::read_list_ahead() {
  // Looked at before it is opened: a save that renames a new list in between leaves the two apart, and
  // load() then reads the list again.
  read_identity_ = platform::identity_of(list_path());
  // Opened here: a first start has no list yet, and a thread only to find that out costs more; so does
  // one for an empty list.
  std::ifstream in(list_path(), std::ios::binary);
  if (!in.is_open() || (read_identity_ && read_identity_->size == 0)) {
    list_empty_ = true;
    return;
  }
  // The read list takes about four times the file's size in small blocks; twice that leaves room to spare.
  const std::size_t room =
      read_identity_ ? 8 * static_cast<std::size_t>(std::max<int64_t>(read_identity_->size, 0)) : 0;
  read_ahead_ =
      std::async(std::launch::async, [in = std::move(in), caller = platform::current_core(), room]() mutable {
        platform::reserve_thread_heap(room);
        // Beside the window's thread, not taking turns with it on its core.
        platform::move_off_core(caller);
        auto read = std::make_unique<list_read>();
        // Counted first, so that neither the index nor the rows grow (and copy) while they fill.
        const int32_t lines = count_lines(in);
        read->list.reserve(lines);
        read->rows.reserve(lines);
        if (read->list.load_list(in) == 1) {
          load_task_rows(read->list, read->rows, read->count);
          read->complete = true;
        }
        return read;
      });
}

void task_session::load(int32_t maximum) {
  list_maximum.store(maximum);
  if (read_ahead_.valid()) {
    const std::unique_ptr<list_read> read = read_ahead_.get();
    // Its task numbers start at 1: it stands in only for a load before any task. Read before the folder
    // may have been this program's, it stands in only for the list file still there.
    if (read->complete && task_count.load() == 0 && download_list.size() == 0 &&
        platform::identity_of(list_path()) == read_identity_) {
      download_list.take_over(read->list);
      task_table.take_over(read->rows);
      task_count.store(read->count.load());
      return;
    }
  }
  task_table.reserve(maximum);
  // An index made ready for thousands of entries is memory a start without a list never uses.
  if (!list_empty_) download_list.reserve(maximum);
  download_list.load_list(list_path());
  load_task_rows(download_list, task_table, task_count);
}

void task_session::save(int32_t maximum) {
  list_maximum.store(maximum);
  download_list.save_list(list_path(), maximum);
}

bool task_session::publish(task_id id, kv_handle* h) {
  const std::lock_guard lock(guard_);
  control& c = controls_[id];
  if (c.stop) return false;
  c.handles.push_back(h);
  return true;
}

void task_session::withdraw(task_id id, kv_handle* h) {
  const std::lock_guard lock(guard_);
  if (const auto it = controls_.find(id); it != controls_.end()) std::erase(it->second.handles, h);
}

bool task_session::stop_asked(task_id id) const {
  const std::lock_guard lock(guard_);
  const auto it = controls_.find(id);
  return it != controls_.end() && it->second.stop;
}

void task_session::halt_requests(task_id id) {
  const std::lock_guard lock(guard_);
  if (const auto it = controls_.find(id); it != controls_.end())
    for (kv_handle* h : it->second.handles) kv_stop(h);
}

void task_session::set_phase(task_id id, task_phase phase) {
  const std::lock_guard lock(guard_);
  if (const auto it = controls_.find(id); it != controls_.end()) it->second.phase = phase;
}

bool task_session::wait_unless_stopped(task_id id, std::chrono::milliseconds wait) {
  std::unique_lock lock(guard_);
  return !wake_.wait_for(lock, wait, [&] {
    const auto it = controls_.find(id);
    return it == controls_.end() || it->second.stop;
  });
}

void task_session::worker_ended(task_id id, const std::string& path) {
  {
    const std::lock_guard lock(guard_);
    controls_.erase(id);
    claimed_.erase(path);
  }
  running_count.lower();
  start_queued();
}

}  // namespace gf
