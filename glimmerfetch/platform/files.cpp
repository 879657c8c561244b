/*
 * Saves files by writing a temporary beside the target, flushing it to disk and renaming it over
 * the target, and removes temporaries that crashed saves left behind. Temporary names follow
 * "<name>.tmp-<pid>-<n>". temporary_owner reads the process number back from such a name, so
 * remove_temporaries can keep the files of a process that still runs unless told to remove all of
 * them. identity_of records device, inode, size and modification time, so a file replaced by a
 * rename can be told apart from the one it replaced.
 */
#include "glimmerfetch/platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace gf::platform {
namespace {

// A temporary file beside `path` that nobody else has; a name left by an earlier crash is skipped.
int create_temporary(const std::string& path, std::string& name) {
  // One counter for every thread of the process, so with the process number in the name, saves
  // made at once by this process pick different names.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL fails with EEXIST on any existing name, and that is the only failure retried; any
    // other error returns -1 at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

constexpr std::string_view temporary_mark = ".tmp-";

// The process number in a name "<name>.tmp-<pid>-<n>", or 0 when `file` is not such a name.
pid_t temporary_owner(std::string_view file, std::string_view name) {
  // E.g. file "log.htm.tmp-4242-7" with name "log.htm" leaves "4242-7", which splits into 4242 and
  // 7, so 4242 is returned; "log.htm.tmp-x-7" gives 0.
  if (!file.starts_with(name) || !file.substr(name.size()).starts_with(temporary_mark)) return 0;
  const std::string_view rest = file.substr(name.size() + temporary_mark.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = rest.substr(0, dash), counter = rest.substr(dash + 1);
  auto digits = [](std::string_view text, std::size_t most) {
    return !text.empty() && text.size() <= most &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Nine digits at most keeps the number within pid_t; an empty part or a non-digit rejects the
  // name, and a number of 0 counts as no owner.
  if (!digits(pid, 9) || !digits(counter, 10)) return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// A killed process stays a zombie until its parent waits for it; it still answers kill(), but it will
// never finish a save.
bool process_gone(pid_t pid) {
  // Signal 0 only tests whether the process exists: ESRCH means it does not, and any other
  // failure, such as EPERM, counts as still running.
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "pid (name) state ...": the name may hold spaces and parentheses, so the state follows the last ")".
  const std::size_t close = line.rfind(") ");
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

enum class owners { ended, any };

int remove_temporaries(const std::string& folder, std::initializer_list<std::string_view> names,
                       owners which) {
  int removed = 0;
  std::error_code ec;
  // An error opening or advancing the folder ends the walk quietly; files already removed are
  // still counted.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    for (const std::string_view name : names) {
      const pid_t owner = temporary_owner(file, name);
      std::error_code type_ec;
      if (owner > 0 && (which == owners::any || process_gone(owner)) && it->is_regular_file(type_ec) &&
          ::unlink(it->path().c_str()) == 0)
        ++removed;
    }
  }
  return removed;
}

}  // namespace

int remove_stale_temporaries(const std::string& folder, std::initializer_list<std::string_view> names) {
  return remove_temporaries(folder, names, owners::ended);
}

int remove_stale_temporaries(const std::string& start_folder) {
  return remove_temporaries(start_folder, {"glimmerfetch.lst", "log.htm", "GlimmerFetch.conf"}, owners::any);
}

bool write_file_atomically(const std::string& path, std::string_view bytes) {
  std::string temp;
  const int fd = create_temporary(path, temp);
  if (fd < 0) return false;

  bool ok = true;
  struct stat old {};
  // The new file takes the old file's permission bits; when nothing is at `path` yet, it keeps
  // 0666 less the umask.
  if (::stat(path.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A short write continues from where it stopped; a zero result or any error other than EINTR
    // ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // Close runs even after a failed write, so the descriptor is always released.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<file_identity> identity_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds are folded into one count: 12 s and 5 ns give 12000000005.
  return file_identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::int64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace gf::platform
