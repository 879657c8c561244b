// Downloads a generated stream from the stand-in service with every connection held to a fixed rate,
// as video services do, and a stream four times as long without a limit: with the curl tool (one
// connection), with aria2 (aria2c -x N -s N) and with the program's own transfers, the one-connection
// kv_do_range and run_split_transfer over 1, 2, 4 and 8 connections. The runs alternate, a few rounds
// each, and every file is checked byte for byte; each download runs in its own process, so its wall
// time and peak RSS are measured the same way for all. Prints a table of the medians and, last, the
// speed-ups over curl.
//
//   bench_connections [MiB [MiB/s per connection [rounds]]]      (64, 8 and 3 unless given)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/child.h"
#include "glimmerfetch/downloading/resume.h"
#include "glimmerfetch/downloading/split_transfer.h"
#include "kovel/Kv.h"
#include "tools/loopback/pattern.h"
#include "tools/standin/catalogue.h"
#include "tools/standin/service.h"

namespace {

using steady = std::chrono::steady_clock;

using gf::bench::run_child;
using outcome = gf::bench::child_outcome;

// The file is read in 1 MiB blocks, and each block is checked against the generated pattern at its
// own offset; a block passes only when pattern_mismatch returns its full length. The result is
// true only if every block matches and the bytes read add up to exactly `size`, so a file that is
// short, long or unreadable fails unless `size` is 0.
bool file_is_body(const std::string& path, std::uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  std::uint64_t offset = 0;
  // The last, partial read sets the stream's fail state, but its gcount is still above 0, so the
  // tail is checked too.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
    if (gf::loopback::pattern_mismatch(offset, got) != got.size()) return false;
    offset += got.size();
  }
  return offset == size;
}

// Takes a copy and returns the upper middle value: of 4 sorted values it returns the third. An
// empty vector gives 0, though main always records at least one round.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs in the child started with --split. Success needs run_split_transfer to end complete and its
// progress to count all `total` bytes. The .part file is renamed and the resume record removed
// whatever the outcome, and exit 0 also needs the rename to succeed.
int split_client(const std::string& address, const std::string& path, std::int64_t total, int connections) {
  gf::split_job job;
  job.address = address;
  job.part = path + ".part";
  job.total = total;
  job.connections = connections;
  job.save = [&](const gf::range_list& in) { gf::write_resume_record(path, {"g", "video", total, in}); };
  gf::split_progress progress;
  const bool ok = gf::run_split_transfer(job, progress) == gf::split_end::complete && progress.done == total;
  std::error_code ec;
  std::filesystem::rename(job.part, path, ec);
  gf::remove_resume_record(path);
  return ok && !ec ? 0 : 1;
}

// Runs in the child started with --one: a single kv_do_range over the whole stream from offset 0.
// If kv_init_common fails, the range is skipped and the result is -1. The handle is finished and
// deleted either way, and exit 0 needs a zero result and `done == total`.
int one_client(const std::string& address, const std::string& path, std::int64_t total) {
  kv_handle* h = kv_new();
  int32_t percent = 0;
  std::int64_t done = 0, kept = -1;
  const int32_t result =
      kv_init_common(h, address.c_str()) == 0 ? kv_do_range(h, path.c_str(), 0, total, &percent, &done, &kept) : -1;
  kv_finish(h);
  kv_delete(h);
  return result == 0 && done == total ? 0 : 1;
}

// `name` is both the table label and the key that speedup looks for. `command` builds the child's
// argv from this executable's path, the address, the file, the length and `connections`.
struct contender {
  std::string name;
  int connections = 1;
  std::vector<std::string> (*command)(const std::string& self, const std::string& address, const std::string& file,
                                      std::int64_t total, int connections);
};

// With -f, an HTTP error makes curl exit nonzero, so the run counts as failed.
std::vector<std::string> curl_command(const std::string&, const std::string& address, const std::string& file,
                                      std::int64_t, int) {
  return {"curl", "-s", "-f", "-o", file, address};
}

// aria2c takes a folder and a file name rather than one path, so `file` is split in two. It can
// leave a .aria2 control file beside the download, which the loop removes.
std::vector<std::string> aria2_command(const std::string&, const std::string& address, const std::string& file,
                                       std::int64_t, int n) {
  const std::filesystem::path p = file;
  return {"aria2c", "-q", "-x", std::to_string(n), "-s", std::to_string(n), "-k", "1M", "--file-allocation=none",
          "--allow-overwrite=true", "--auto-file-renaming=false", "-d", p.parent_path().string(), "-o",
          p.filename().string(), address};
}

// Starts this executable again with --one, which main sends to one_client before any benchmark
// setup.
std::vector<std::string> one_command(const std::string& self, const std::string& address, const std::string& file,
                                     std::int64_t total, int) {
  return {self, "--one", address, file, std::to_string(total)};
}

std::vector<std::string> split_command(const std::string& self, const std::string& address, const std::string& file,
                                       std::int64_t total, int n) {
  return {self, "--split", address, file, std::to_string(total), std::to_string(n)};
}

// One per contender and mode: one rate per round, the highest peak RSS over all rounds, and
// `all_ok`, which turns false if any round's file was bad.
struct figures {
  std::vector<double> rates;  // MB/s
  double peak_mib = 0;
  bool all_ok = true;
};

}  // namespace

int main(int argc, char** argv) {
  // Child modes are recognised only by these exact argument counts; any other count runs the
  // benchmark.
  if (argc == 5 && std::string(argv[1]) == "--one") return one_client(argv[2], argv[3], std::atoll(argv[4]));
  if (argc == 6 && std::string(argv[1]) == "--split")
    return split_client(argv[2], argv[3], std::atoll(argv[4]), std::atoi(argv[5]));

  // MiB are turned into bytes: the default 64 gives 67108864. The limit is MiB/s as a float times
  // 2^20, so 0.5 gives 524288 bytes/s.
  const std::int64_t size = (argc > 1 ? std::atoll(argv[1]) : 64) << 20;
  const auto limit = static_cast<std::int64_t>(argc > 2 ? std::atof(argv[2]) * (1 << 20) : 8 << 20);
  // At least one round, so every median has a sample.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  // Without a limit the transfers are short; a longer stream keeps start-up out of the figures and
  // shows whether memory grows with the size.
  const std::int64_t big = 4 * size;

  standin::running_service s;
  if (!s.listening()) {
    std::fprintf(stderr, "cannot listen\n");
    return 1;
  }
  std::string dir_template = (std::filesystem::temp_directory_path() / "bench-connections-XXXXXX").string();
  if (::mkdtemp(dir_template.data()) == nullptr) return 1;
  const std::filesystem::path dir = dir_template;
  // An absolute path, so posix_spawnp starts this same binary without a PATH search.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto address_of = [&s](std::int64_t length) {
    return s.origin() + "/videoplayback?id=" + standin::generated_id('g', length) + "&itag=43";
  };

  // Curl must stay at index 0, which the baselines read, and split 8 must stay last, which the
  // memory line reads.
  std::vector<contender> contenders = {{"curl", 1, curl_command}};
  for (int n : {1, 2, 4, 8}) contenders.push_back({"aria2c -x" + std::to_string(n), n, aria2_command});
  contenders.push_back({"kv_do_range", 1, one_command});
  for (int n : {1, 2, 4, 8}) contenders.push_back({"split " + std::to_string(n), n, split_command});

  // [limited?][contender]
  std::map<bool, std::vector<figures>> results;
  bool all_ok = true;
  // The limited pass comes first; the unlimited pass sets the rate to 0 and uses the
  // four-times-longer stream.
  for (const bool limited : {true, false}) {
    s.set_connection_rate(limited ? limit : 0);
    const std::int64_t length = limited ? size : big;
    const std::string address = address_of(length);
    auto& table = results[limited];
    table.resize(contenders.size());
    // Rounds are outside and contenders inside, so each round runs every contender once, in turn.
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t i = 0; i < contenders.size(); ++i) {
        const contender& c = contenders[i];
        const std::string file = (dir / ("c" + std::to_string(i))).string();
        ::sync();  // each run starts with the previous one's writes flushed
        const outcome o = run_child(c.command(self, address, file, length, c.connections));
        // A run is good only if the child exited 0 and the file holds exactly `length` pattern
        // bytes.
        const bool ok = o.ok && file_is_body(file, static_cast<std::uint64_t>(length));
        // MB here are 10^6 bytes: 64 MiB in 8 s gives 67108864 / 1e6 / 8 ≈ 8.39 MB/s. A bad run
        // still adds its rate, but its file is flagged.
        table[i].rates.push_back(static_cast<double>(length) / 1e6 / o.seconds);
        table[i].peak_mib = std::max(table[i].peak_mib, o.peak_mib);
        table[i].all_ok = table[i].all_ok && ok;
        all_ok = all_ok && ok;
        std::filesystem::remove(file);
        // Removes the control file aria2c may leave; for the other contenders there is nothing to
        // remove.
        std::filesystem::remove(file + ".aria2");
      }
    }
  }
  // Memory against the size alone: the same unlimited transfer of the shorter stream.
  const std::string short_file = (dir / "short").string();
  // Split 8, unlimited, on the shorter stream: set against the last unlimited entry (split 8 on
  // `big`), it shows whether peak RSS grows with size.
  const outcome short_run = run_child(split_command(self, address_of(size), short_file, size, 8));
  const bool short_ok = short_run.ok && file_is_body(short_file, static_cast<std::uint64_t>(size));
  all_ok = all_ok && short_ok;
  std::filesystem::remove_all(dir);

  std::printf("%d rounds; limited: %lld MiB at %.1f MiB/s per connection; unlimited: %lld MiB\n", rounds,
              static_cast<long long>(size >> 20), static_cast<double>(limit) / (1 << 20),
              static_cast<long long>(big >> 20));
  std::printf("%-14s %12s %9s %12s %9s %10s %10s\n", "", "limited MB/s", "x curl", "unlim. MB/s", "x curl",
              "RSS lim.", "RSS unlim.");
  // Both baselines come from index 0, the curl contender.
  const double curl_limited = median(results[true][0].rates), curl_free = median(results[false][0].rates);
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    const double l = median(results[true][i].rates), f = median(results[false][i].rates);
    // BAD FILE marks a contender if any round in either mode failed its check.
    std::printf("%-14s %12.1f %8.2fx %12.1f %8.2fx %6.1f MiB %6.1f MiB%s\n", contenders[i].name.c_str(), l,
                l / curl_limited, f, f / curl_free, results[true][i].peak_mib, results[false][i].peak_mib,
                results[true][i].all_ok && results[false][i].all_ok ? "" : "  BAD FILE");
  }
  std::printf("memory: split 8 unlimited, peak RSS %.1f MiB for %lld MiB, %.1f MiB for %lld MiB%s\n",
              short_run.peak_mib, static_cast<long long>(size >> 20), results[false].back().peak_mib,
              static_cast<long long>(big >> 20), short_ok ? "" : " (BAD FILE)");

  // Looks up a contender by the exact name built when the list was filled; an unknown name gives
  // 0.0.
  auto speedup = [&](bool limited, const std::string& name) {
    for (std::size_t i = 0; i < contenders.size(); ++i)
      if (contenders[i].name == name)
        return median(results[limited][i].rates) / (limited ? curl_limited : curl_free);
    return 0.0;
  };
  std::printf("speed-up over curl, limited: ");
  for (int n : {1, 2, 4, 8})
    std::printf("%d: %.2fx (aria2 %.2fx)  ", n, speedup(true, "split " + std::to_string(n)),
                speedup(true, "aria2c -x" + std::to_string(n)));
  std::printf("| unlimited: ");
  for (int n : {1, 2, 4, 8}) std::printf("%d: %.2fx  ", n, speedup(false, "split " + std::to_string(n)));
  std::printf("| kv_do_range %.2fx / %.2fx%s\n", speedup(true, "kv_do_range"), speedup(false, "kv_do_range"),
              all_ok ? "" : " | SOME FILES BAD");
  // Exits 1 if any download, including the short run, failed its check.
  return all_ok ? 0 : 1;
}
