// A private virtual X server for window tests: started on a free display
// number, stopped by its process id when the object goes. Window tests need
// a real X server because SDL's offscreen driver has no Vulkan; Mesa's
// software Vulkan driver (lavapipe) draws into Xvfb's windows.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace corvina::test {

class XvfbDisplay {
 public:
  // Starts `Xvfb -displayfd` with one 24-bit screen of the given size and
  // points DISPLAY at it (the old value is put back by the destructor). Also
  // gives the process a private XDG_RUNTIME_DIR and LP_NUM_THREADS=2, as the
  // real program is run, and SDL_AUDIODRIVER=dummy unless a driver is already
  // chosen. `ok()` is false, with `error()` saying why, when
  // the server could not be started.
  explicit XvfbDisplay(int width = 1920, int height = 1200);
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  ~XvfbDisplay();

  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  // ":N"
  const std::string& display() const { return display_; }
  const std::filesystem::path& runtime_dir() const { return runtime_.path(); }

 private:
  TempDir runtime_;
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
  std::optional<std::string> old_display_;
};

}  // namespace corvina::test

// Starts a display for the test as `var`; skips the test (fails it under
// CI=true) when Xvfb is not installed or cannot start.
#define CORVINA_REQUIRE_XVFB(var)                                                    \
  ::corvina::test::XvfbDisplay var;                                                  \
  if (!var.ok()) {                                                                   \
    if (::corvina::test::running_in_ci()) {                                          \
      FAIL() << "Xvfb could not start under CI: " << var.error();                    \
    }                                                                                \
    GTEST_SKIP() << "Xvfb could not start: " << var.error();                         \
  }
