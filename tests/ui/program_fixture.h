// The program's windows over a temporary working folder with a configuration of its own, for tests that
// drive the main window; tasks still running at the end are stopped and waited for.
#pragma once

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
    // Tasks end while the window that hears of them is still there.
    if (session_) session_->stop_all();
    windows_.reset();
    session_.reset();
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
    session_ = std::make_unique<task_session>(settings_, folder);
    windows_ = std::make_unique<ui::program_windows>(*session_, settings_);
    windows_->main.show();
    return *windows_;
  }
  ui::TGF_MainForm& main() { return windows_->main; }

  task_session& session() { return *session_; }

  runtime_settings settings_;
  std::unique_ptr<task_session> session_;
  std::unique_ptr<ui::program_windows> windows_;
};

}  // namespace gf::test
