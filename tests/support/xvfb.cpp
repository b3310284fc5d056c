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
  auto number = read_display_number(fds[0], std::chrono::seconds(20));
  close(fds[0]);
  if (!number) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    error_ = "Xvfb did not report a display (is the xvfb package installed?)";
    return;
  }
  pid_ = child;
  display_ = ":" + *number;
  if (const char* old = std::getenv("DISPLAY")) {
    old_display_ = old;
  }
  setenv("DISPLAY", display_.c_str(), 1);
  chmod(runtime_.path().c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 0);
  // Test machines have no sound card: without this SDL tries ALSA, which
  // prints to standard error and leaves the program silent anyway. A test of
  // the audio output sets its own driver.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  if (old_display_) {
    setenv("DISPLAY", old_display_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace corvina::test
