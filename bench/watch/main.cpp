// Runs one download that trickles for a while (one piece per percent, every 100 ms) through the download
// worker, with the server in a process of its own, and prints what the program spent on it and how long
// each percentage took from the server sending its piece to the task's row showing it.
//
//   bench_watch [seconds]   last line: "watched transfer of <s> s: CPU <ms> ms per s (worker <ms> ms per s),
//                                       row latency median <ms> ms, p95 <ms> ms, max <ms> ms"
// The CPU figure counts the whole program (worker and transfer thread); the worker figure the watching
// thread alone.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/measure.h"
#include "glimmerfetch/downloading/worker.h"
#include "tools/loopback/answers.h"

namespace {

using gf::bench::cpu_ms;
using gf::bench::percentile;

using steady = std::chrono::steady_clock;
constexpr int pieces = 100;  // one percent each
constexpr std::size_t piece_size = 1024;
constexpr std::uint64_t total = pieces * piece_size;

// When the server sent each piece, in steady-clock nanoseconds; shared with the server's process.
// The steady clock is the system's monotonic clock, the same in both processes.
struct send_times {
  std::atomic<std::int64_t> at[pieces];
};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count();
}

// The server in a child process: the first request (the size) gets the head only, the next one the
// body, a piece every `interval`. Writes its origin to `out`, then serves until it is killed.
[[noreturn]] void serve(int out, send_times* sent, std::chrono::milliseconds interval) {
  std::atomic<int> requests{0};
  gf::loopback::server server([&](const gf::loopback::request&, gf::loopback::connection& conn) {
    const bool size_only = requests.fetch_add(1) == 0;
    if (!conn.send(gf::loopback::status_head(200, {{"Content-Length", std::to_string(total)}}))) return;
    if (size_only) {
      conn.hold();
      return;
    }
    for (int k = 0; k < pieces; ++k) {
      sent->at[k].store(now_ns());
      if (!gf::loopback::send_pattern(conn, k * piece_size, piece_size)) return;
      if (k + 1 < pieces && !conn.pause(interval)) return;
    }
  });
  const std::string origin = server.origin() + "\n";
  if (::write(out, origin.data(), origin.size()) != static_cast<ssize_t>(origin.size())) std::_Exit(1);
  ::close(out);
  for (;;) ::pause();
}

// Notes when the row showed each percentage.
class row_clock : public gf::task_desktop {
 public:
  void show_message(const std::string& text, const std::string&, gf::message_icon) override {
    std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
  }
  void show_placed_message(const std::string& text, int, int) override {
    show_message(text, "", gf::message_icon::none);
  }
  std::string ask_address() override { return ""; }
  gf::format_choice ask_format(const gf::format_offer&) override { return {}; }
  void task_changed(gf::task_id, gf::task_phase, const gf::detail_thing& texts, const gf::task_figures&) override {
    seen(texts);
  }
  void task_ended(gf::task_id, gf::task_outcome, const gf::detail_thing& texts) override { seen(texts); }
  void seen(const gf::detail_thing& texts) {
    const std::int64_t at = now_ns();
    const std::lock_guard lock(guard_);
    last_status = texts.status;
    int percent = -1;
    if (texts.status == "Done")
      percent = 100;
    else if (std::sscanf(texts.status.c_str(), "%d %%", &percent) != 1)
      return;
    // A row may skip percentages; it shows piece k once it shows k + 1 % or more.
    for (int k = 0; k < percent && k < pieces; ++k)
      if (shown[k] == 0) shown[k] = at;
  }

  std::mutex guard_;
  std::int64_t shown[pieces] = {};  // when the row first showed piece k
  std::string last_status;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const auto interval = std::chrono::milliseconds(static_cast<long>(seconds * 1000.0 / pieces));

  void* shared =
      ::mmap(nullptr, sizeof(send_times), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 1;
  auto* sent = new (shared) send_times{};
  int link[2];
  if (::pipe(link) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(link[0]);
    serve(link[1], sent, interval);
  }
  ::close(link[1]);
  char line[128] = {};
  std::size_t got = 0;
  for (ssize_t n; got < sizeof line - 1 && (n = ::read(link[0], line + got, sizeof line - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  ::close(link[0]);
  const std::string origin(line, std::strcspn(line, "\n"));
  if (origin.empty()) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }

  const std::string folder =
      std::filesystem::temp_directory_path() / ("gf-bench-watch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  row_clock shell;
  gf::runtime_settings settings;
  gf::task_session session(settings, folder);
  session.attach(shell);
  session.task_count.store(1);
  session.task_table.append(0);
  session.running_count.try_raise(gf::running_limit);

  gf::download_request request;
  request.video.video_id = "watchbench1";
  request.video.formats.push_back({origin + "/videoplayback?id=watchbench1", "video/webm", "", ""});
  request.stream = 0;
  request.folder = folder;
  request.file_name = "watched.webm";

  // The worker runs on this thread, so this thread's CPU is the watching worker's own.
  const double process_before = cpu_ms(RUSAGE_SELF), worker_before = cpu_ms(RUSAGE_THREAD);
  const auto start = steady::now();
  gf::download_worker(session, 0, request);
  const double elapsed = std::chrono::duration<double>(steady::now() - start).count();
  const double process_cpu = cpu_ms(RUSAGE_SELF) - process_before;
  const double worker_cpu = cpu_ms(RUSAGE_THREAD) - worker_before;

  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  std::filesystem::remove_all(folder);

  std::vector<double> latency;
  {
    const std::lock_guard lock(shell.guard_);
    if (shell.last_status != "Done") {
      std::printf("the download ended \"%s\"\n", shell.last_status.c_str());
      return 1;
    }
    for (int k = 0; k < pieces; ++k)
      if (shell.shown[k] != 0 && sent->at[k].load() != 0)
        latency.push_back(static_cast<double>(shell.shown[k] - sent->at[k].load()) / 1e6);
  }
  if (latency.empty()) return 1;
  std::printf(
      "watched transfer of %.1f s: CPU %.2f ms per s (worker %.2f ms per s), row latency median %.1f ms, "
      "p95 %.1f ms, max %.1f ms\n",
      elapsed, process_cpu / elapsed, worker_cpu / elapsed, percentile(latency, 0.5),
      percentile(latency, 0.95), *std::max_element(latency.begin(), latency.end()));
  return 0;
}
