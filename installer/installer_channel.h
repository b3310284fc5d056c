// The channel from the installer thread to the user interface: unbounded,
// multi-producer, one receiver that polls and never waits. The receiver can
// tell "nothing yet" from "closed": every sending end gone with nothing left,
// which is how a worker that stopped without its final message shows.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "installer/rom_archive.h"

namespace corvina {

struct InstallerMessage {
  struct Progress {
    std::string line;
    friend bool operator==(const Progress&, const Progress&) = default;
  };
  struct Done {
    std::vector<InstalledRom> roms;  // system files first
    // The "Diagnostic ROM install failed (optional, skipped): {}" line
    // already sent as progress, or empty: the finished view keeps it.
    std::string skipped_line;
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Failed {
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Progress, Done, Failed> value;

  friend bool operator==(const InstallerMessage&, const InstallerMessage&) = default;
};

struct InstallerQueue {
  std::mutex lock;
  std::deque<InstallerMessage> messages;  // oldest first
  int senders = 0;
  bool receiver_alive = true;
};

// A sending end. Copies are further sending ends of the same channel; the
// channel closes when the last one is destroyed or released.
class InstallerSender {
 public:
  explicit InstallerSender(std::shared_ptr<InstallerQueue> queue);
  InstallerSender(const InstallerSender& other);
  InstallerSender& operator=(const InstallerSender& other);
  InstallerSender(InstallerSender&& other) noexcept;
  InstallerSender& operator=(InstallerSender&& other) noexcept;
  ~InstallerSender();

  // False when the receiving end is gone (the message is dropped) or this
  // end was released.
  bool send(InstallerMessage message) const;
  // Gives up this sending end now.
  void release();

 private:
  std::shared_ptr<InstallerQueue> queue_;
};

class InstallerReceiver {
 public:
  explicit InstallerReceiver(std::shared_ptr<InstallerQueue> queue);
  InstallerReceiver(const InstallerReceiver&) = delete;
  InstallerReceiver& operator=(const InstallerReceiver&) = delete;
  InstallerReceiver(InstallerReceiver&& other) noexcept = default;
  InstallerReceiver& operator=(InstallerReceiver&& other) noexcept;
  ~InstallerReceiver();

  struct Empty {};
  struct Closed {};
  using Taken = std::variant<InstallerMessage, Empty, Closed>;
  // The oldest message; Empty when none is waiting but a sender is alive;
  // Closed when none is waiting and every sender is gone.
  Taken try_receive();

 private:
  void detach();
  std::shared_ptr<InstallerQueue> queue_;
};

struct InstallerChannel {
  InstallerSender sender;
  InstallerReceiver receiver;
};

InstallerChannel new_installer_channel();

}  // namespace corvina
