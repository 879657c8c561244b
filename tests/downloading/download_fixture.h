// A task environment over the stand-in service as the proxy, with scripted dialogs, for driving tasks
// from the typed address to their end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "glimmerfetch/downloading/add_task.h"
#include "tests/downloading/scripted_desktop.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/pattern.h"
#include "tools/standin/service.h"

namespace gf::test {

using namespace std::chrono_literals;

inline std::string watch_address(const std::string& id) {
  return "http://www.youtube.com/watch?v=" + id + "&feature=related";
}

class DownloadFixture : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(service_.listening());
    settings_.set_runtime_proxy(service_.origin());
    settings_.set_log_enabled(true);
    session_ = std::make_unique<task_session>(settings_, folder);
    session_->attach(shell_);
    session_->list_maximum.store(100);
    // Picks the stream `format` and names the file after the title, as the dialog proposes.
    shell_.choose = [this](const format_offer& offer) {
      format_choice c;
      c.chosen_format_index = format_;
      c.title = offer.title;
      c.folder = folder;
      c.file_name = file_name_.empty() ? offer.title + "." + std::to_string(paths_.size() + 1) : file_name_;
      c.length_text = offer.length_line;
      c.chosen_path = c.folder + "/" + c.file_name;
      paths_.push_back(c.chosen_path);
      return c;
    };
  }
  void TearDown() override {
    session_.reset();  // stops every task and waits for it
    TempFolderTest::TearDown();
  }

  // Adds a task for `id` and returns its index.
  int32_t add(const std::string& id) {
    shell_.addresses.push_back(watch_address(id));
    NewURLClick(*session_);
    return session_->task_count.load() - 1;
  }
  // The file chosen for the n-th accepted format selection, counting from 1.
  std::string chosen_path(std::size_t n) const { return paths_.at(n - 1); }

  // The file of the n-th accepted selection (with `suffix`, e.g. its ".part") holds exactly the first
  // `size` bytes of the generated stream.
  testing::AssertionResult holds_stream_start(std::size_t n, std::size_t size,
                                              const std::string& suffix = "") const {
    const std::string saved = read_file(chosen_path(n) + suffix);
    if (saved.size() != size) return testing::AssertionFailure() << saved.size() << " bytes saved";
    const std::size_t bad = loopback::pattern_mismatch(0, saved);
    if (bad != size) return testing::AssertionFailure() << "byte " << bad << " differs";
    return testing::AssertionSuccess();
  }

  // The file at `p` holds exactly the `bytes` bytes of a generated stream.
  static testing::AssertionResult whole_stream(const std::string& p, std::int64_t bytes) {
    const std::string saved = read_file(p);
    if (static_cast<std::int64_t>(saved.size()) != bytes)
      return testing::AssertionFailure() << saved.size() << " bytes saved of " << bytes;
    if (const std::size_t bad = loopback::pattern_mismatch(0, saved); bad != saved.size())
      return testing::AssertionFailure() << "byte " << bad << " differs";
    return testing::AssertionSuccess();
  }

  // The texts of task `id`'s events after its placeholder (which has no number in the "SN" cell).
  std::vector<detail_thing> writes_of(task_id id) const {
    std::vector<detail_thing> out;
    for (const auto& e : shell_.events_of(id))
      if (e.texts.sn == std::to_string(id + 1)) out.push_back(e.texts);
    return out;
  }
  bool wait_until_running(task_id id) {
    const auto transferring = [&] { return session_->phase_of(id) == task_phase::transferring; };
    for (int i = 0; i < 3000 && !transferring(); ++i) std::this_thread::sleep_for(10ms);
    return transferring();
  }

  standin::running_service service_;
  scripted_desktop shell_;
  runtime_settings settings_;
  std::unique_ptr<task_session> session_;
  int format_ = 0;                  // the stream picked
  std::string file_name_;           // the file name chosen; empty: the title and a running number
  std::vector<std::string> paths_;  // written on the test's thread only: dialogs run there
};

}  // namespace gf::test
