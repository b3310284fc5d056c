// The real program under Xvfb with the real ROMs in a private HOME: what
// resizing the main window costs while the configuration window is open.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "program_harness.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
// Named, not anonymous: the test files of this folder are compiled together.
namespace window_size_test {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";

class ProgramWindowSize : public test::ProgramWithRomsTest {};

// The process's resident memory in kB (VmRSS of /proc/PID/status).
std::optional<long> resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      long kb = 0;
      if (fields >> kb) return kb;
    }
  }
  return std::nullopt;
}

// Resizes windows as a user dragging an edge would, and reads single
// pixels, through a connection of its own (no window manager: the X server
// applies each request at once).
class XDriver {
 public:
  XDriver() : display_(XOpenDisplay(nullptr)) {}
  XDriver(const XDriver&) = delete;
  XDriver& operator=(const XDriver&) = delete;
  ~XDriver() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  void resize(unsigned long window, unsigned width, unsigned height) {
    XResizeWindow(display_, window, width, height);
    XSync(display_, False);
  }
  // The pixel at (x, y) of the window as 0xRRGGBB; nothing when it cannot
  // be read (outside the window).
  std::optional<uint32_t> pixel(unsigned long window, int x, int y) {
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<uint32_t>(value & 0xFFFFFF);
  }
  // Polls `condition` every 2 ms (a frame takes 20) until it holds.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

 private:
  Display* display_;
};

// Each resize moves the layout counter of an open panel, which places the
// panel afresh. With a toolkit window left behind per counter value the
// process grew with every resize; now 1,000 resize events leave it where it
// was. The heights alternate between 600 (the picture fills the window: row
// 20 is the blue border) and 700 (black bars of 50 rows above and below the
// picture), and each new size is waited for until the program has drawn it
// with the configuration window over the picture's blue (a panel placed
// afresh is hidden for its first frame while it measures itself).
TEST_F(ProgramWindowSize, ResizingWithTheConfigurationWindowOpenCostsNoLastingMemory) {
  CORVINA_REQUIRE_XVFB(display);
  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  XDriver driver;
  ASSERT_TRUE(driver.ok());
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  const auto border_shown = [&] {
    const std::optional<uint32_t> border = driver.pixel(*main, 790, 20);
    return border && *border != 0;
  };
  ASSERT_TRUE(driver.wait_until(border_shown, 30s)) << "the CPC's border never showed";
  x.press_key(*main, "F6");
  // Inside the configuration window its dark fill, elsewhere the CPC's blue.
  const auto panel_shown = [&] {
    const std::optional<uint32_t> inside = driver.pixel(*main, 100, 100);
    return inside && (*inside & 0xFF) < 60;
  };
  ASSERT_TRUE(driver.wait_until(panel_shown, 30s)) << "the configuration window never showed";

  const auto resize_events = [&](int count) {
    for (int event = 0; event < count; ++event) {
      const bool tall = event % 2 == 0;
      driver.resize(*main, 800, tall ? 700 : 600);
      const auto drawn = [&] {
        const std::optional<uint32_t> top = driver.pixel(*main, 790, 20);
        return top && (*top == 0) == tall && panel_shown();
      };
      ASSERT_TRUE(driver.wait_until(drawn, 30s))
          << "the program never drew the window at " << (tall ? 700 : 600) << " rows, after event " << event;
    }
  };
  // The first sizes settle the driver's and the allocator's working sets.
  ASSERT_NO_FATAL_FAILURE(resize_events(100));
  const std::optional<long> before = resident_kb(program.pid());
  ASSERT_NO_FATAL_FAILURE(resize_events(1000));
  const std::optional<long> after = resident_kb(program.pid());
  ASSERT_TRUE(before && after);
  EXPECT_LT(*after - *before, 10 * 1024) << "resident memory went from " << *before << " kB to " << *after << " kB";
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

}  // namespace window_size_test
}  // namespace corvina
