// One program per working folder: the first start in a folder holds a lock and listens on a local
// channel; a later start in the same folder hands its address over that channel and ends.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace gf::ui {

// The name both starts in one folder derive their lock and channel from: the user and a hash of the
// folder's canonical path, so other folders and other users never meet.
QString instance_key(const QString& working_folder);

class single_instance {
 public:
  explicit single_instance(const QString& working_folder);
  ~single_instance();
  single_instance(const single_instance&) = delete;
  single_instance& operator=(const single_instance&) = delete;

  // Takes the folder's lock. False while another live program holds it; the lock of a program that
  // was killed went with it.
  bool claim();

  // For a later start: gives `address` (possibly empty) to the program that holds the lock. False
  // when it could not be reached within `deadline_ms`.
  bool hand_over(const QString& address, int deadline_ms) const;

  // For the first start, once the application exists: accepts hand-overs from the same user only and
  // calls `arrived` on the GUI thread with each address.
  bool listen(std::function<void(const QString&)> arrived);

  // Closes the channel; before the application goes, whose event loop it belongs to. The lock stays
  // until this object goes.
  void stop_listening();
  // Closes the channel and gives the lock up: for an end that skips destructors.
  void release();

  QString channel_path() const { return channel_path_; }

 private:
  struct peer;

  QString channel_path_;
  // An open file description holding the kernel's lock on "<channel>.flock": the kernel drops it
  // when the program ends, however it ends, so there is no stale lock to judge.
  int lock_ = -1;
  // The channel is a Unix socket of our own, not QLocalServer: Qt's network module, which only it would
  // need, costs every start the loading of a dozen libraries.
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> listening_;
  std::function<void(const QString&)> arrived_;
  std::vector<std::unique_ptr<peer>> peers_;  // connections whose line has not come in yet

  void accept_peers();
  void read_peer(peer* from);
  void drop_peer(peer* from);
};

}  // namespace gf::ui
