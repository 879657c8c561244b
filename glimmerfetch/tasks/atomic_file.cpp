/*
 * Replaces a file whole with stdio. A temporary beside the target is created exclusively, written,
 * flushed to disk where fsync exists, closed and renamed over the target; on any failure the
 * temporary is removed.
 */
#include "glimmerfetch/tasks/atomic_file.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace gf::tasks {
namespace {

// Makes a temporary file beside `path` that nobody else has: exclusive creation, new name on a clash.
std::FILE* create_temporary(const std::string& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  // Processes do not share the counter, so a salt drawn for each thread keeps names apart across
  // processes.
  thread_local std::minstd_rand salt{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = path + ".tmp" + std::to_string(salt()) + "-" + std::to_string(counter.fetch_add(1));
    // Mode "x" creates the file only when the name is free, so an existing file is never opened.
    if (std::FILE* f = std::fopen(name.c_str(), "wbx")) return f;
    std::error_code ec;
    // Only a clash is retried, up to 16 times; any other refusal ends at once.
    if (!std::filesystem::exists(name, ec)) return nullptr;  // not a clash: the folder refuses us
  }
  return nullptr;
}

bool flush_to_disk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#if defined(__unix__) || defined(__APPLE__)
  if (::fsync(::fileno(f)) != 0) return false;
#endif
  return true;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view text) {
  std::string name;
  std::FILE* f = create_temporary(path, name);
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = flush_to_disk(f) && ok;
  // fclose runs even after a failed write or flush, so the stream is always released.
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(name, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(name, ec);
  return ok;
}

}  // namespace gf::tasks
