#include "base/applog.h"

#include <mutex>
#include <utility>

namespace corvina {
namespace {

// The project's only mutable global: every subsystem reports here.
struct AppLog {
  std::mutex lock;
  std::vector<std::string> lines;
};

AppLog& app_log() {
  static AppLog log;
  return log;
}

}  // namespace

void log_message(std::string line) {
  AppLog& log = app_log();
  std::lock_guard guard(log.lock);
  log.lines.push_back(std::move(line));
}

std::vector<std::string> take_log_messages() {
  AppLog& log = app_log();
  std::vector<std::string> taken;
  {
    std::lock_guard guard(log.lock);
    taken.swap(log.lines);
  }
  return taken;
}

}  // namespace corvina
