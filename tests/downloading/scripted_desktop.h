// A desktop whose dialogs answer from a script and which records everything shown, for driving tasks
// without windows.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "glimmerfetch/downloading/task_desktop.h"

namespace gf::test {

class scripted_desktop : public task_desktop {
 public:
  struct message {
    std::string text;
    std::string caption;  // empty for a placed message
    int dx = 0, dy = 0;
  };
  // A task event: changed (with figures), or ended (with its outcome).
  struct task_event {
    task_id id = 0;
    bool ended = false;
    task_phase phase = task_phase::ended;
    detail_thing texts;
    task_figures figures;
    task_outcome outcome = task_outcome::failed;
  };

  // Answers of the Add-URL dialog, one per showing; an exhausted script answers "" (closed).
  std::deque<std::string> addresses;
  // The format selection dialog's answer to an offer; cancels when not set.
  std::function<format_choice(const format_offer&)> choose;

  void show_message(const std::string& text, const std::string& caption, message_icon) override {
    const std::lock_guard lock(guard_);
    messages_.push_back({text, caption});
  }
  void show_placed_message(const std::string& text, int dx, int dy) override {
    const std::lock_guard lock(guard_);
    messages_.push_back({text, "", dx, dy});
  }
  std::string ask_address() override {
    const std::lock_guard lock(guard_);
    ++address_dialogs_;
    if (addresses.empty()) return "";
    std::string a = addresses.front();
    addresses.pop_front();
    return a;
  }
  format_choice ask_format(const format_offer& offer) override {
    {
      const std::lock_guard lock(guard_);
      offers_.push_back(offer);
    }
    return choose ? choose(offer) : format_choice{};
  }
  void task_changed(task_id id, task_phase phase, const detail_thing& texts,
                    const task_figures& figures) override {
    const std::lock_guard lock(guard_);
    events_.push_back({id, false, phase, texts, figures});
    changed_.notify_all();
  }
  void task_ended(task_id id, task_outcome outcome, const detail_thing& texts) override {
    const std::lock_guard lock(guard_);
    events_.push_back({id, true, task_phase::ended, texts, {}, outcome});
    changed_.notify_all();
  }

  std::vector<message> messages() const {
    const std::lock_guard lock(guard_);
    return messages_;
  }
  std::vector<format_offer> offers() const {
    const std::lock_guard lock(guard_);
    return offers_;
  }
  std::vector<task_event> events() const {
    const std::lock_guard lock(guard_);
    return events_;
  }
  // The events of task `id`, in order.
  std::vector<task_event> events_of(task_id id) const {
    std::vector<task_event> out;
    for (task_event& e : events())
      if (e.id == id) out.push_back(std::move(e));
    return out;
  }
  int address_dialogs() const {
    const std::lock_guard lock(guard_);
    return address_dialogs_;
  }
  // Waits until an event satisfies `seen`; false after `limit`.
  template <class Pred>
  bool wait_for_event(Pred seen, std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(guard_);
    return changed_.wait_for(lock, limit, [&] {
      for (const task_event& w : events_)
        if (seen(w)) return true;
      return false;
    });
  }

 private:
  mutable std::mutex guard_;
  mutable std::condition_variable changed_;
  std::vector<message> messages_;
  std::vector<format_offer> offers_;
  std::vector<task_event> events_;
  int address_dialogs_ = 0;
};

}  // namespace gf::test
