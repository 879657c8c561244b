// Runs 50 tasks (1 KiB to 1 MiB streams) end to end through the stand-in service, three at a time, and
// prints how long each took from the chosen format to "Done", next to a plain transfer of the same
// stream, and the CPU time the program spent per task. The stand-in service runs as a process of its
// own.
//
//   bench_tasks   last line: "tasks median <ms> ms, p95 <ms> ms, transfer alone median <ms> ms,
//                             overhead median <ms> ms, CPU <ms> ms per task"
// The overhead is each task's time less the plain transfer of its own stream.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/measure.h"
#include "glimmerfetch/downloading/add_task.h"
#include "kovel/Kv.h"

namespace {

using gf::bench::percentile;

using steady = std::chrono::steady_clock;
constexpr int task_total = 50;

double ms(steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double process_cpu_ms() { return gf::bench::cpu_ms(RUSAGE_SELF); }

// Answers the dialogs at once and notes when each task was handed its format and when it was done.
class timing_desktop : public gf::task_desktop {
 public:
  explicit timing_desktop(std::string folder) : folder_(std::move(folder)) {}
  std::string next_address;

  void show_message(const std::string& text, const std::string&, gf::message_icon) override {
    std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
  }
  void show_placed_message(const std::string& text, int, int) override {
    show_message(text, "", gf::message_icon::none);
  }
  std::string ask_address() override { return next_address; }
  gf::format_choice ask_format(const gf::format_offer& offer) override {
    gf::format_choice c;
    c.chosen_format_index = 0;
    c.title = offer.title;
    c.folder = folder_;
    c.file_name = std::to_string(files_++) + ".webm";
    c.length_text = offer.length_line;
    c.chosen_path = folder_ + "/" + c.file_name;
    const std::lock_guard lock(guard_);
    chosen_[c.chosen_path] = steady::now();
    return c;
  }
  void task_changed(gf::task_id, gf::task_phase, const gf::detail_thing&, const gf::task_figures&) override {}
  void task_ended(gf::task_id, gf::task_outcome, const gf::detail_thing& texts) override {
    const std::lock_guard lock(guard_);
    if (texts.status == "Done")
      durations_[std::stoi(std::filesystem::path(texts.title).stem().string())] =
          steady::now() - chosen_.at(texts.title);
    else
      ++failed_;
    ended_.notify_all();
  }

  // Waits until `count` tasks have ended.
  void wait_ended(std::size_t count) {
    std::unique_lock lock(guard_);
    ended_.wait(lock, [&] { return durations_.size() + failed_ >= count; });
  }
  // Duration of each task that ended "Done", by task.
  std::map<int, steady::duration> durations() {
    const std::lock_guard lock(guard_);
    return durations_;
  }
  std::size_t failed() {
    const std::lock_guard lock(guard_);
    return failed_;
  }

 private:
  std::string folder_;
  int files_ = 0;
  std::mutex guard_;
  std::condition_variable ended_;
  std::map<std::string, steady::time_point> chosen_;
  std::map<int, steady::duration> durations_;
  std::size_t failed_ = 0;
};

// The stand-in service as a process of its own, so that its work is not counted as ours.
struct standin_process {
  pid_t pid = -1;
  std::string origin;  // empty when it did not start

  standin_process() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>(GF_STANDIN), nullptr};
    const bool spawned = posix_spawn(&pid, GF_STANDIN, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!spawned) pid = -1;
    if (std::FILE* in = ::fdopen(out[0], "r")) {
      char line[256];
      if (spawned && std::fgets(line, sizeof line, in)) origin.assign(line, std::strcspn(line, "\n"));
      std::fclose(in);
    }
  }
  ~standin_process() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

std::string size_id(std::int64_t size) {
  char id[16];
  std::snprintf(id, sizeof id, "sz%09lld", static_cast<long long>(size));
  return id;
}

// How long kv_do2 alone takes for a stream, through the same service and proxy.
double plain_transfer_ms(const std::string& origin, std::int64_t size, const std::string& file) {
  const std::string address = origin + "/videoplayback?id=" + size_id(size) + "&itag=43";
  const auto start = steady::now();
  kv_handle* h = kv_new();
  int32_t percent = 0;
  const char* body = nullptr;
  kv_init_common(h, address.c_str());
  kv_proxy(h, origin.c_str());
  kv_do2(h, file.c_str(), 0, static_cast<int32_t>(size), &percent, &body);
  kv_finish(h);
  kv_delete(h);
  return ms(steady::now() - start);
}

}  // namespace

int main() {
  const std::string folder =
      std::filesystem::temp_directory_path() / ("gf-bench-tasks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  standin_process service;
  if (service.origin.empty()) {
    std::fprintf(stderr, "the stand-in service did not start\n");
    return 1;
  }

  std::vector<std::int64_t> sizes;
  for (int k = 0; k < task_total; ++k)
    sizes.push_back(
        static_cast<std::int64_t>(std::llround(1024.0 * std::pow(1024.0, k / double(task_total - 1)))));

  std::vector<double> plain;
  for (std::int64_t size : sizes) plain.push_back(plain_transfer_ms(service.origin, size, folder + "/plain"));

  timing_desktop shell(folder);
  gf::runtime_settings settings;
  settings.set_runtime_proxy(service.origin);
  gf::task_session session(settings, folder);
  session.attach(shell);

  const double cpu_before = process_cpu_ms();
  for (int k = 0; k < task_total; ++k) {
    if (k >= gf::running_limit) shell.wait_ended(static_cast<std::size_t>(k - gf::running_limit + 1));
    while (session.running_count.value() >= gf::running_limit) std::this_thread::yield();  // the ended task lowers it last
    shell.next_address = "http://www.youtube.com/watch?v=" + size_id(sizes[static_cast<std::size_t>(k)]);
    gf::NewURLClick(session);
  }
  shell.wait_ended(task_total);
  session.wait_all();
  const double program_cpu = process_cpu_ms() - cpu_before;
  std::filesystem::remove_all(folder);

  std::vector<double> done, overhead;
  for (const auto& [k, d] : shell.durations()) {
    done.push_back(ms(d));
    overhead.push_back(ms(d) - plain[static_cast<std::size_t>(k)]);
  }
  if (done.size() != static_cast<std::size_t>(task_total)) {
    std::printf("%zu of %d tasks failed\n", shell.failed(), task_total);
    return 1;
  }
  std::printf(
      "tasks median %.1f ms, p95 %.1f ms, transfer alone median %.1f ms, overhead median %.1f ms, "
      "CPU %.2f ms per task\n",
      percentile(done, 0.5), percentile(done, 0.95), percentile(plain, 0.5), percentile(overhead, 0.5),
      program_cpu / task_total);
  return 0;
}
