/*
 * Runs installer jobs on a std::jthread. rom_installer_job binds install_roms to its settings, and
 * start runs a job on a fresh thread after joining any previous one, logging whatever the job
 * throws.
 */
#include "installer/installer_worker.h"

#include <exception>
#include <system_error>
#include <utility>

#include "base/applog.h"
#include "base/check.h"
#include "base/text_format.h"

namespace corvina {

InstallerJob rom_installer_job(InstallerSettings settings) {
  // The settings are moved into the closure, so the job owns them regardless of the caller's copy.
  return [settings = std::move(settings)](InstallerSender sender, std::stop_token stop) {
    install_roms(std::move(sender), settings, std::move(stop));
  };
}

void InstallerWorker::start(InstallerJob job, InstallerSender sender) {
  // Joining first means two installer threads never run at once.
  stop();
  try {
    thread_ = std::jthread([job = std::move(job), sender = std::move(sender)](std::stop_token stop) mutable {
      try {
        job(std::move(sender), std::move(stop));
      } catch (const std::exception& error) {
        log_message(format("ROM installer stopped: {}", error.what()));
      } catch (...) {
        log_message("ROM installer stopped: unknown error");
      }
      // Whatever happened, this thread holds no sending end past here.
      sender.release();
    });
  } catch (const std::system_error&) {
    // The condition is always false, so a refused thread fails this CHECK.
    CHECK(!"the operating system refused to start the installer thread");
  }
}

void InstallerWorker::stop() {
  if (!thread_.joinable()) return;
  // The stop request reaches install_roms through its stop_token, which is passed on to each
  // https_get.
  thread_.request_stop();
  thread_.join();
}

}  // namespace corvina
