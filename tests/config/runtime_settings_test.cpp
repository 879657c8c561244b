/*
 * Three reader threads loop over every runtime_settings getter while the main thread flips each
 * setter between two values 20000 times. Any string or limit read that matches neither written
 * value counts as torn, and the test requires zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "glimmerfetch/config/Config_template.h"

namespace {

// Workers read the settings while the options dialog replaces them; a reader must see one whole value
// or the other, never a text being replaced.
TEST(RuntimeSettings, ReadersSeeWholeValuesWhileTheGuiThreadReplacesThem) {
  gf::runtime_settings settings;
  const std::string a = "http://a.example:8080", b = "http://proxy-b.example.org:3128";
  settings.set_runtime_proxy(a);
  // The limit is set before the readers start, so their first reads already see 2, one of the two
  // accepted values.
  settings.set_max_downloads(2);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const std::string p = settings.runtime_proxy();
        if (p != a && p != b) ++torn;
        const std::string folder = settings.save_folder_path();
        // An empty folder is allowed because readers may run before the first set_save_folder
        // call.
        if (!folder.empty() && folder != "/one" && folder != "/two/longer") ++torn;
        (void)settings.log_enabled();
        (void)settings.save_folder_macro();
        const int limit = settings.max_downloads();
        if (limit != 2 && limit != 9) ++torn;
        (void)settings.queue_downloads();
        (void)settings.retry_times();
        (void)settings.connections();
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    settings.set_runtime_proxy(i % 2 ? a : b);
    settings.set_log_enabled(i % 2 == 0);
    settings.set_save_folder({i % 4, i % 2 ? "/one" : "/two/longer"});
    settings.set_max_downloads(i % 2 ? 2 : 9);
    settings.set_queue_downloads(i % 3 == 0);
    settings.set_retry_times(i % 11);
    settings.set_connections(1 + i % 16);
  }
  // The readers are told to stop only after every write, and they are joined before torn is read,
  // so no increment is missed.
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
