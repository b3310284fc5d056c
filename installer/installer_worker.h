// The one installer thread of the program, owned by the ROMs tab's state: it
// is started for each installation, asked to stop (curl's progress callback
// aborts a transfer within about a second) and joined when its owner goes,
// at quit at the latest. An exception on the thread is caught: the job's
// sending ends are released without a final message, so the user interface
// reports an interrupted installation instead of the process ending.
#pragma once

#include <functional>
#include <stop_token>
#include <thread>

#include "installer/installer.h"
#include "installer/installer_channel.h"

namespace corvina {

// What the thread runs: install_roms in the program; tests script it.
using InstallerJob = std::function<void(InstallerSender, std::stop_token)>;

InstallerJob rom_installer_job(InstallerSettings settings);

class InstallerWorker {
 public:
  InstallerWorker() = default;
  InstallerWorker(const InstallerWorker&) = delete;
  InstallerWorker& operator=(const InstallerWorker&) = delete;
  InstallerWorker(InstallerWorker&&) noexcept = default;
  InstallerWorker& operator=(InstallerWorker&&) noexcept = default;
  ~InstallerWorker() = default;  // std::jthread: stop requested, then joined

  // Runs `job` with `sender` on a new thread. An earlier thread is stopped
  // and joined first (it has sent its final message by the time the user
  // can start another installation, so this wait is short).
  void start(InstallerJob job, InstallerSender sender);
  // Asks the thread to stop and waits for it to end.
  void stop();

 private:
  std::jthread thread_;
};

}  // namespace corvina
