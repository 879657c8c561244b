// The program's windows over a temporary working folder with a configuration of its own, for tests that
// drive the main window; tasks still running at the end are stopped and waited for.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "glimmerfetch/ui/Gf_main.h"
#include "glimmerfetch/ui/program.h"
#include "tests/support/temp_folder.h"

namespace gf::test {

class ProgramTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    write_config();
  }
  void TearDown() override {
    if (windows_) {
      for (task_id id = 0; id < task_count_.load(); ++id) windows_->main.row_handles().stop(id);
      windows_->main.environment().workers.wait_all();
      windows_.reset();
    }
    TempFolderTest::TearDown();
  }

  // Saves into the test folder and logs nothing; a proxy address turns the proxy on.
  void write_config(const std::string& list_maximum = "100", const std::string& proxy = "") {
    write_file(path("GlimmerFetch.conf"),
               std::string("using_proxy = ") + (proxy.empty() ? "false" : "true") + "\r\nproxy = " +
                   (proxy.empty() ? "http://127.0.0.1:9" : proxy) + "\r\nsave_folder = " + folder +
                   "\r\nlist_maximum = " + list_maximum + "\r\nlog_out = false\r\n");
  }

  // Makes the windows in start-up order and shows the main one.
  ui::program_windows& open_windows() {
    windows_ = std::make_unique<ui::program_windows>(
        folder, ui::task_state{list_, table_, running_, task_count_, settings_});
    windows_->main.show();
    return *windows_;
  }
  ui::TGF_MainForm& main() { return windows_->main; }

  ListMake list_;
  task_records table_;
  running_counter running_;
  std::atomic<int32_t> task_count_{0};
  runtime_settings settings_;
  std::unique_ptr<ui::program_windows> windows_;
};

}  // namespace gf::test
