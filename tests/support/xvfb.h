// A private virtual X server for window tests: started on a free display
// number, stopped by its process id when the object goes. Window tests need
// a real X server because SDL's offscreen driver has no Vulkan; Mesa's
// software Vulkan driver (lavapipe) draws into Xvfb's windows.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace corvina::test {

class XvfbDisplay {
 public:
  // Starts `Xvfb -displayfd` with one 24-bit screen of the given size and
  // points DISPLAY at it. Also gives the process a private XDG_RUNTIME_DIR
  // and LP_NUM_THREADS=2, as the real program is run, SDL_AUDIODRIVER=dummy
  // unless a driver is already chosen, and takes away what would lead SDL or
  // Vulkan elsewhere than this display and Mesa's software driver: SDL's X11
  // driver is chosen, WAYLAND_DISPLAY is removed, and the Vulkan loader sees
  // lavapipe only (a machine with a GPU would otherwise have it enumerated,
  // with its own messages on the standard error stream). The destructor puts
  // every variable back as it was. `ok()` is false, with `error()` saying
  // why, when the server could not be started.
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
  // Sets (or with a null value removes) a variable and notes its old value;
  // with `keep`, a variable that is already set is left alone.
  void set_variable(const char* name, const char* value, bool keep = false);

  // The variables changed, with their old values, in the order set.
  std::vector<std::pair<std::string, std::optional<std::string>>> old_variables_;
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
