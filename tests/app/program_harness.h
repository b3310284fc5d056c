// Runs the real corvina program for window tests: started with a given
// command line (HOME, DISPLAY and the rest come from the test's own
// environment), stopped by its process id. Its windows are found, read back
// and driven through Xlib and the XTEST extension on the test's Xvfb display.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/video.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

struct _XDisplay;

namespace corvina::test {

class ProgramProcess {
 public:
  // The program is killed with the test binary if that ends first.
  explicit ProgramProcess(const std::vector<std::string>& args, ChildOptions options = {});
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  ~ProgramProcess();  // SIGKILL if still running

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends the signal; waits up to `timeout` for the exit. The exit status, or
  // nothing when it did not end in time or ended by a signal.
  std::optional<int> stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits for the program to end by itself.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // The standard error output so far (without a sanitizer's closing
  // suppression list).
  std::string error_output() const;

 private:
  pid_t pid_ = -1;
  std::string stderr_path_;
};

// The program's path in the build tree.
std::string program_path();

// A test of the real program with the French ROM set (the default) in a
// private HOME and working folder: skipped when the program is not built or
// the ROMs are not in the test data (a failure under CI=true).
class ProgramWithRomsTest : public ::testing::Test {
 protected:
  void SetUp() override;

  TempHome home_{true};
  std::filesystem::path os_;
  std::filesystem::path amsdos_;
};

struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // R, G, B per pixel
};

// One connection to the test's X display.
class XSession {
 public:
  XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();
  bool ok() const { return display_ != nullptr; }

  // The top-level window with exactly this title, when there is one.
  std::optional<unsigned long> find_window(const std::string& title);
  // Polls for the window up to `timeout`.
  std::optional<unsigned long> wait_for_window(const std::string& title, std::chrono::milliseconds timeout);
  bool is_viewable(unsigned long window);
  std::pair<int, int> size(unsigned long window);
  std::string title(unsigned long window);
  // The first two values of _NET_WM_ICON: the icon's width and height.
  std::optional<std::pair<long, long>> icon_size(unsigned long window);
  WindowPicture picture(unsigned long window);
  // Gives the window the keyboard focus, then presses and releases the key
  // (an X keysym name such as "F2") as a real key stroke.
  void press_key(unsigned long window, const std::string& keysym_name);
  // The same, with the key held for `hold` and a pause as long after it, so
  // the CPC firmware's keyboard scan (once a frame) sees one key stroke.
  void hold_key(unsigned long window, const std::string& keysym_name, std::chrono::milliseconds hold);
  // Moves the pointer to (x, y) inside the window.
  void move_pointer(unsigned long window, int x, int y);
  // Moves the pointer to (x, y) inside the window, then presses and
  // releases the left button, each step `step` apart: long enough for the
  // program to see it in a frame of its own.
  void click(unsigned long window, int x, int y,
             std::chrono::milliseconds step = std::chrono::milliseconds(100));
  // Moves the pointer to (x, y) inside the window and turns the mouse wheel
  // down by `notches` (X buttons 5), e.g. to scroll a panel to its end.
  void scroll_down(unsigned long window, int x, int y, int notches);
  // Asks the window to close, as a window manager's close button does.
  void request_close(unsigned long window);
  // Listens to requests sent to the root window (a window manager's view).
  void watch_root_requests();
  // The _NET_WM_STATE fullscreen requests seen for `window` since the last
  // call: +1 add, 0 remove.
  std::vector<long> fullscreen_requests(unsigned long window);
  // Waits until `condition` holds (true) or `timeout` has passed (false),
  // polling every `poll`.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                  std::chrono::milliseconds poll = std::chrono::milliseconds(50));

 private:
  ::_XDisplay* display_ = nullptr;
};

// The picture compared with a rendered frame: the number of differing pixels.
size_t differing_pixels(const WindowPicture& picture, const FrameBuffer& frame);

// Pictures are compared by a hash of their RGB bytes.
size_t picture_hash(std::span<const uint8_t> rgb);

// The frames [from, to) of a headless machine built from the test ROMs, run
// as the program's main loop runs it, by hash. `prepare` runs before frame
// number `prepare_at`, and the typing starts there.
struct ReferenceFrames {
  std::unordered_set<size_t> hashes;
  FrameBuffer last;  // for the message when nothing matches
  Machine machine;   // as it stands after the last frame
};
ReferenceFrames reference_frames(const std::filesystem::path& os, const std::filesystem::path& amsdos,
                                 const std::function<void(Machine&)>& prepare, int prepare_at,
                                 std::optional<Autotype> typing, int from, int to);

// Waits until the window shows one of the reference frames; the failed
// expectation says how far the last picture was from the last frame.
void expect_window_shows(XSession& x, unsigned long window, const ReferenceFrames& reference,
                         std::chrono::milliseconds timeout, const char* what);

}  // namespace corvina::test
