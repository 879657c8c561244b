// Starts the program and a bare Qt window of the same build (bench_startup_window) in turn, several
// rounds, each until it has shown its window: the program once with an empty list and once with a list
// of 10,000 entries, both on the offscreen platform in a temporary working folder. Under
// GF_QUIT_AFTER_SHOW the program ends once its event loop has handled the showing of its filled window,
// skipping the teardown, as the bare window does; a run is timed from its start to that end.
//
//   bench_startup [rounds, default 15]
//   last line: "startup empty <r>x, 10000 entries <r>x, <k> KiB per entry"
// The ratios are the program's median wall time over the window's; the memory is the program's peak
// resident size with the long list less that with the empty one, per entry.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/measure.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;
using gf::bench::percentile;

constexpr int entry_count = 10000;

struct run_result {
  double ms = 0;
  double cpu_ms = 0;
  double peak_kib = 0;
};

void write_config(const fs::path& folder) {
  std::ofstream out(folder / "GlimmerFetch.conf", std::ios::binary);
  out << "using_proxy = false\r\nproxy = http://127.0.0.1:8080\r\nsave_folder = " << folder.string()
      << "\r\nlist_maximum = " << entry_count << "\r\nlog_out = false\r\n";
}

// Titles of the lengths and scripts real ones have, so that most do not fit in a short string.
void write_list(const fs::path& folder) {
  static const char* const titles[] = {
      "How to bake sourdough bread at home (complete guide)",
      "Relaxing piano music for studying – 3 hours",
      "Top 10 hiking trails in the Alps",
      "Café racer build, part 7: the wiring harness",
      "東京の夜景 4K",
      "Lecture 12: Fourier transforms",
  };
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::ofstream out(folder / "glimmerfetch.lst", std::ios::binary);
  for (int i = 0; i < entry_count; ++i) {
    std::string id = "benchID";
    for (int n = i, k = 0; k < 4; ++k, n /= 64) id += alphabet[n % 64];
    out << id << '/' << titles[i % 6] << " #" << i << (i % 7 == 0 ? "/fail/" : "/done/") << 1 + i % 900
        << '.' << 10 + i % 90 << " MB\n";
  }
}

// Runs `program` in `folder` to its end; wall time from start to exit and its peak resident size.
run_result run(const char* program, const fs::path& folder) {
  std::vector<std::string> env_text = {"QT_QPA_PLATFORM=offscreen", "GF_QUIT_AFTER_SHOW=1"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("GF_QUIT_AFTER_SHOW=", 0) != 0)
      env_text.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const steady::time_point start = steady::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, env.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d in %s\n", program, status, folder.c_str());
    std::exit(1);
  }
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return {ms, cpu(usage.ru_utime) + cpu(usage.ru_stime), static_cast<double>(usage.ru_maxrss)};
}

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  if (rounds < 1) return 2;
  char pattern[] = "/tmp/gf-startup-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path root = pattern;
  const fs::path empty = root / "empty", full = root / "full";
  fs::create_directories(empty);
  fs::create_directories(full);
  write_config(empty);
  write_config(full);
  write_list(full);
  const std::string list_copy = (root / "list").string();
  fs::copy_file(full / "glimmerfetch.lst", list_copy);

  std::vector<double> window_ms, window_cpu, window_kib, empty_ms, empty_cpu, empty_kib, full_ms, full_cpu,
      full_kib;
  // One round unmeasured, so that every file the runs read is already cached.
  for (int round = -1; round < rounds; ++round) {
    // The program may rewrite its list; every run starts from the same one.
    fs::copy_file(list_copy, full / "glimmerfetch.lst", fs::copy_options::overwrite_existing);
    fs::remove(empty / "glimmerfetch.lst");
    const run_result w = run(GF_WINDOW, empty);
    const run_result e = run(GF_PROGRAM, empty);
    const run_result f = run(GF_PROGRAM, full);
    if (round < 0) continue;
    window_ms.push_back(w.ms);
    window_cpu.push_back(w.cpu_ms);
    window_kib.push_back(w.peak_kib);
    empty_ms.push_back(e.ms);
    empty_cpu.push_back(e.cpu_ms);
    empty_kib.push_back(e.peak_kib);
    full_ms.push_back(f.ms);
    full_cpu.push_back(f.cpu_ms);
    full_kib.push_back(f.peak_kib);
  }
  fs::remove_all(root);

  const double window = median(window_ms);
  const double per_entry = (median(full_kib) - median(empty_kib)) / entry_count;
  // CPU time beside the wall time: on a busy machine the wall time also counts waiting for a core.
  std::printf("bare window: median %.1f ms (CPU %.1f ms), peak %.0f KiB\n", window, median(window_cpu),
              median(window_kib));
  std::printf("program, empty list: median %.1f ms (CPU %.1f ms), peak %.0f KiB\n", median(empty_ms),
              median(empty_cpu), median(empty_kib));
  std::printf("program, %d entries: median %.1f ms (CPU %.1f ms), peak %.0f KiB\n", entry_count,
              median(full_ms), median(full_cpu), median(full_kib));
  std::printf("startup empty %.2fx, %d entries %.2fx, %.3f KiB per entry\n", median(empty_ms) / window,
              entry_count, median(full_ms) / window, per_entry);
  return 0;
}
