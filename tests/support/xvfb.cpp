#include "support/xvfb.h"

#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <poll.h>

namespace corvina::test {

namespace {

// Reads the display number that Xvfb writes to the pipe once it accepts
// connections; gives up after `timeout`.
std::optional<std::string> read_display_number(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (poll(&pfd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) {
      break;
    }
    char buffer[32];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
    if (text.find('\n') != std::string::npos) {
      text.erase(text.find('\n'));
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ChildOptions options;
  options.search_path = true;
  options.stdin_fd = null_fd;
  options.stdout_fd = null_fd;
  options.stderr_fd = null_fd;
  // The write end must survive exec: Xvfb writes the display number to it.
  options.inherit_fd = fds[1];
  const pid_t child = spawn_tied_child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                        "-nolisten", "tcp", "-noreset"},
                                       options);
  if (null_fd >= 0) close(null_fd);
  if (child < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return;
  }
  close(fds[1]);
  auto number = read_display_number(fds[0], std::chrono::seconds(60));
  close(fds[0]);
  if (!number) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    error_ = "Xvfb did not report a display (is the xvfb package installed?)";
    return;
  }
  pid_ = child;
  display_ = ":" + *number;
  set_variable("DISPLAY", display_.c_str());
  chmod(runtime_.path().c_str(), 0700);
  set_variable("XDG_RUNTIME_DIR", runtime_.path().c_str());
  set_variable("LP_NUM_THREADS", "2", true);
  // Test machines have no sound card: without this SDL tries ALSA, which
  // prints to standard error and leaves the program silent anyway. A test of
  // the audio output sets its own driver.
  set_variable("SDL_AUDIODRIVER", "dummy", true);
  // A desktop session's settings would take the windows to its own
  // compositor.
  set_variable("SDL_VIDEODRIVER", "x11");
  set_variable("WAYLAND_DISPLAY", nullptr);
  // The loader reads every driver listed in icd.d; a GPU's driver would be
  // preferred, or print that it cannot present to Xvfb (no DRI3). The newer
  // VK_DRIVER_FILES would win over VK_ICD_FILENAMES, which a test may set.
  constexpr const char* LAVAPIPE_ICD = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  std::error_code error;
  if (std::filesystem::exists(LAVAPIPE_ICD, error)) {
    set_variable("VK_DRIVER_FILES", nullptr);
    set_variable("VK_ICD_FILENAMES", LAVAPIPE_ICD);
  }
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  for (auto old = old_variables_.rbegin(); old != old_variables_.rend(); ++old) {
    if (old->second) {
      setenv(old->first.c_str(), old->second->c_str(), 1);
    } else {
      unsetenv(old->first.c_str());
    }
  }
}

void XvfbDisplay::set_variable(const char* name, const char* value, bool keep) {
  const char* old = std::getenv(name);
  if (keep && old != nullptr) return;
  old_variables_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace corvina::test
