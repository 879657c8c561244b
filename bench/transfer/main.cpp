// Downloads a 256 MiB generated body from a loopback server with kv_do2 and with the curl tool,
// alternating, three runs each; checks every file and prints the medians. Each download runs in its
// own process so that its peak RSS and its start-up cost are measured the same way for both.
// Then kv_do_range: a whole stream past 2^32 (4097 MiB unless given), beside curl on the same stream,
// and a resume of its last 256 MiB after a sparse prefix, each checked byte for byte.
//
//   bench_transfer [MiB [range MiB]]      (256 and 4097 unless given)
#include "bench/support/child.h"
#include "kovel/Kv.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gf::bench::run_child;
using outcome = gf::bench::child_outcome;

// Checks the bytes of `path` from `from` to its end against the pattern, and that it ends at `size`.
bool file_is_body(const std::string& path, std::uint64_t size, std::uint64_t from = 0) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string block(1 << 20, '\0');
  std::uint64_t offset = from;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
    if (gf::loopback::pattern_mismatch(offset, got) != got.size()) return false;
    offset += got.size();
  }
  return offset == size;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int kv_client(const char* address, const char* path, const char* total_text) {
  kv_handle* h = kv_new();
  int32_t percent = 0;
  const char* slot = nullptr;
  int32_t result = kv_init_common(h, address) == 0
                       ? kv_do2(h, path, 0, static_cast<int32_t>(std::atol(total_text)), &percent, &slot)
                       : -1;
  kv_finish(h);
  kv_delete(h);
  return result == 0 && percent == 100 ? 0 : 1;
}

int range_client(const char* address, const char* path, const char* offset_text, const char* total_text) {
  kv_handle* h = kv_new();
  int32_t percent = 0;
  std::int64_t done = 0, kept = -1;
  const std::int64_t offset = std::atoll(offset_text), total = std::atoll(total_text);
  int32_t result = kv_init_common(h, address) == 0
                       ? kv_do_range(h, path, offset, total, &percent, &done, &kept)
                       : -1;
  kv_finish(h);
  kv_delete(h);
  return result == 0 && percent == 100 && done == total && kept == offset ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--kv-client") return kv_client(argv[2], argv[3], argv[4]);
  if (argc == 6 && std::string(argv[1]) == "--range-client")
    return range_client(argv[2], argv[3], argv[4], argv[5]);

  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const std::uint64_t size = mib << 20;
  const std::uint64_t range_size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4097) << 20;
  std::atomic<std::uint64_t> range_sent{0};
  gf::loopback::server s([&](const gf::loopback::request& req, gf::loopback::connection& conn) {
    if (req.target == "/range") {
      const auto from = gf::loopback::start_ranged(conn, req, range_size);
      if (from && gf::loopback::send_pattern(conn, *from, range_size - *from, 256 * 1024))
        range_sent += range_size - *from;
      return;
    }
    std::uint64_t n = req.target == "/small" ? (16u << 20) : size;
    gf::loopback::send_generated(conn, n, true, 256 * 1024);
  });
  if (!s.listening()) {
    std::fprintf(stderr, "cannot listen\n");
    return 1;
  }
  std::string dir_template = (std::filesystem::temp_directory_path() / "bench-transfer-XXXXXX").string();
  if (::mkdtemp(dir_template.data()) == nullptr) return 1;
  const std::filesystem::path dir = dir_template;
  const std::string self = "/proc/self/exe";
  const std::string address = s.origin() + "/body";
  std::string self_path = std::filesystem::read_symlink(self).string();

  std::vector<double> kv_rates, curl_rates, kv_peaks;
  bool all_ok = true;
  for (int run = 0; run < 3; ++run) {
    std::string kv_file = (dir / ("kv" + std::to_string(run))).string();
    std::string curl_file = (dir / ("curl" + std::to_string(run))).string();
    outcome kv = run_child({self_path, "--kv-client", address, kv_file, std::to_string(size)});
    outcome curl = run_child({"curl", "-s", "-f", "-o", curl_file, address});
    bool kv_ok = kv.ok && file_is_body(kv_file, size);
    bool curl_ok = curl.ok && file_is_body(curl_file, size);
    std::printf("run %d: kv_do2 %.1f MB/s%s, curl %.1f MB/s%s, kv_do2 peak RSS %.1f MiB\n", run + 1,
                static_cast<double>(size) / 1e6 / kv.seconds, kv_ok ? "" : " (BAD FILE)",
                static_cast<double>(size) / 1e6 / curl.seconds, curl_ok ? "" : " (BAD FILE)", kv.peak_mib);
    all_ok = all_ok && kv_ok && curl_ok;
    kv_rates.push_back(static_cast<double>(size) / 1e6 / kv.seconds);
    curl_rates.push_back(static_cast<double>(size) / 1e6 / curl.seconds);
    kv_peaks.push_back(kv.peak_mib);
    std::filesystem::remove(kv_file);
    std::filesystem::remove(curl_file);
  }
  // The same download of a 16 MiB body: the peak RSS should not depend on the body's size.
  std::string small_file = (dir / "small").string();
  outcome small =
      run_child({self_path, "--kv-client", s.origin() + "/small", small_file, std::to_string(16u << 20)});
  std::printf("kv_do2 peak RSS for a 16 MiB body: %.1f MiB%s\n", small.peak_mib, small.ok ? "" : " (FAILED)");

  // kv_do_range: the whole stream from 0, then its last 256 MiB after a sparse prefix.
  const std::string range_file = (dir / "range").string();
  const std::string range_address = s.origin() + "/range";
  // Past the page cache the disk sets the pace: curl on the same stream tells what the machine allows,
  // and each run starts with the previous one's writes flushed.
  ::sync();
  outcome whole =
      run_child({self_path, "--range-client", range_address, range_file, "0", std::to_string(range_size)});
  const bool whole_ok = whole.ok && file_is_body(range_file, range_size);
  std::filesystem::remove(range_file);
  ::sync();
  outcome whole_curl = run_child({"curl", "-s", "-f", "-o", range_file, range_address});
  const bool whole_curl_ok = whole_curl.ok && file_is_body(range_file, range_size);
  std::filesystem::remove(range_file);
  ::sync();
  const std::uint64_t tail = std::min<std::uint64_t>(256u << 20, range_size - 1);
  const std::uint64_t offset = range_size - tail;
  { std::ofstream(range_file, std::ios::binary); }
  std::filesystem::resize_file(range_file, offset);
  range_sent = 0;
  outcome resumed = run_child({self_path, "--range-client", range_address, range_file, std::to_string(offset),
                               std::to_string(range_size)});
  const bool resumed_ok = resumed.ok && file_is_body(range_file, range_size, offset) &&
                          std::filesystem::file_size(range_file) == range_size;
  std::printf("kv_do_range %.1f MB/s for %llu bytes from 0%s, peak RSS %.1f MiB\n",
              static_cast<double>(range_size) / 1e6 / whole.seconds, static_cast<unsigned long long>(range_size),
              whole_ok ? "" : " (BAD FILE)", whole.peak_mib);
  std::printf("curl %.1f MB/s for the same stream%s\n", static_cast<double>(range_size) / 1e6 / whole_curl.seconds,
              whole_curl_ok ? "" : " (BAD FILE)");
  std::printf("kv_do_range resume from %llu: %llu bytes sent, %.1f MB/s%s, peak RSS %.1f MiB\n",
              static_cast<unsigned long long>(offset), static_cast<unsigned long long>(range_sent.load()),
              static_cast<double>(tail) / 1e6 / resumed.seconds, resumed_ok ? "" : " (BAD FILE)",
              resumed.peak_mib);
  all_ok = all_ok && whole_ok && whole_curl_ok && resumed_ok && range_sent.load() == tail;
  std::filesystem::remove_all(dir);

  double kv_rate = median(kv_rates);
  double curl_rate = median(curl_rates);
  std::printf("kv_do2 %.1f MB/s, curl %.1f MB/s, ratio %.2f, kv_do2 peak RSS %.1f MiB\n", kv_rate, curl_rate,
              kv_rate / curl_rate, *std::max_element(kv_peaks.begin(), kv_peaks.end()));
  return all_ok ? 0 : 1;
}
