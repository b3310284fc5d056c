// The user interface in the real program under Xvfb: the console window runs
// typed commands and follows its history's end only while it is there; the
// quick command bar in the main window; the status window with its red
// activity dot; the on-screen message box and the disk-activity dot at
// their places in an 800-pixel window. Pixels are read back with XGetImage.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_harness.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";
constexpr const char* STATUS_TITLE = "Amstrad CPC 6128 - Machine Status";
constexpr const char* CONSOLE_TITLE = "Amstrad CPC 6128 - Console";

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
constexpr Rgb kRed{220, 40, 40};

// Text is anti-aliased: few of its pixels have the exact text colour, so
// text is told from the dark panels by being light grey, and the status
// window's "●" by being red.
bool light(Rgb p) {
  const int low = std::min({p.r, p.g, p.b});
  const int high = std::max({p.r, p.g, p.b});
  return low > 110 && high - low < 30;
}
bool reddish(Rgb p) { return p.r > 150 && p.g < 110 && p.b < 110 && p.r - p.g > 90; }

// A rectangle of a window's pixels.
struct Region {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Region&) const = default;
};

// A second X connection of the test's own: moves windows apart (there is no
// window manager, and Xvfb keeps no contents of covered windows), reads
// parts of windows and turns the mouse wheel.
class XTool {
 public:
  XTool() : display_(XOpenDisplay(nullptr)) {}
  XTool(const XTool&) = delete;
  XTool& operator=(const XTool&) = delete;
  ~XTool() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  void move(unsigned long window, int x, int y) {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }

  std::pair<int, int> position(unsigned long window) {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // Moves until the window stays put: the program centres its main window
  // (and SDL places a hidden one again when it is shown) after start-up.
  bool place(unsigned long window, int x, int y) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      move(window, x, y);
      std::this_thread::sleep_for(100ms);
      if (position(window) == std::pair<int, int>{x, y}) {
        std::this_thread::sleep_for(200ms);
        if (position(window) == std::pair<int, int>{x, y}) return true;
      }
    }
    return false;
  }

  Region region(unsigned long window, int x, int y, int width, int height) {
    Region region;
    XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return region;
    region.width = width;
    region.height = height;
    region.pixels.resize(static_cast<size_t>(width * height));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        region.pixels[static_cast<size_t>(row * width + column)] =
            Rgb{static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                static_cast<uint8_t>(pixel & image->blue_mask)};
      }
    }
    XDestroyImage(image);
    return region;
  }

  Rgb pixel(unsigned long window, int x, int y) { return region(window, x, y, 1, 1).at(0, 0); }

  // Wheel clicks over a point of the window: positive scrolls up.
  void wheel(unsigned long window, int x, int y, int clicks) {
    XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
    XSync(display_, False);
    std::this_thread::sleep_for(100ms);
    const unsigned button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
      XSync(display_, False);
      std::this_thread::sleep_for(60ms);
    }
  }

 private:
  Display* display_;
};

// For a failing test: the region as a PPM file in the temporary folder.
void dump(const Region& region, const std::string& name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (name + ".ppm");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", region.width, region.height);
  for (const Rgb& pixel : region.pixels) {
    std::fputc(pixel.r, file);
    std::fputc(pixel.g, file);
    std::fputc(pixel.b, file);
  }
  std::fclose(file);
}

template <typename Test>
int rows_with(const Region& region, Test test) {
  int rows = 0;
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      if (test(region.at(x, y))) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

template <typename Test>
int count(const Region& region, Test test) {
  int n = 0;
  for (const Rgb& pixel : region.pixels) n += test(pixel) ? 1 : 0;
  return n;
}

class UiWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::program_path().empty()) GTEST_SKIP() << "the corvina program is not built";
    const auto os = test::find_testdata("roms/cpc6128fr.rom");
    const auto amsdos = test::find_testdata("roms/amsdos.rom");
    if (!os || !amsdos) {
      if (test::running_in_ci()) FAIL() << "test data missing under CI: the ROMs";
      GTEST_SKIP() << "test data not found: the ROMs (set CORVINA_TESTDATA)";
    }
    std::filesystem::create_directories(home_.rom_dir());
    std::filesystem::copy_file(*os, home_.rom_dir() / "OS6128-AZERTY.rom");
    std::filesystem::copy_file(*amsdos, home_.rom_dir() / "AMSDOS.ROM");
  }

  // Starts the program and lays its three windows out side by side.
  void start(const std::vector<std::string>& args) {
    // A screen that holds the three windows side by side (XGetImage fails
    // on a window that reaches past the screen).
    xvfb_.emplace(2000, 1400);
    if (!xvfb_->ok()) {
      if (test::running_in_ci()) FAIL() << "Xvfb could not start under CI: " << xvfb_->error();
      GTEST_SKIP() << "Xvfb could not start: " << xvfb_->error();
    }
    // The X connections are opened here, once the test's display exists.
    x_.emplace();
    tool_.emplace();
    ASSERT_TRUE(x_->ok());
    ASSERT_TRUE(tool_->ok());
    program_.emplace(args);
    ASSERT_TRUE(program_->started());
    const auto main = x_->wait_for_window(MAIN_TITLE, 15s);
    ASSERT_TRUE(main.has_value()) << program_->error_output();
    main_ = *main;
    status_ = x_->find_window(STATUS_TITLE).value_or(0);
    console_ = x_->find_window(CONSOLE_TITLE).value_or(0);
    ASSERT_NE(status_, 0u);
    ASSERT_NE(console_, 0u);
    ASSERT_TRUE(tool_->place(main_, 0, 0));
  }

  void type(unsigned long window, const std::string& keys) {
    for (char c : keys) x_->press_key(window, c == ' ' ? "space" : std::string(1, c));
    x_->press_key(window, "Return");
  }

  test::TempHome home_{true};
  // Destroyed in reverse order: the program, the X connections, the server.
  std::optional<test::XvfbDisplay> xvfb_;
  std::optional<test::XSession> x_;
  std::optional<XTool> tool_;
  std::optional<test::ProgramProcess> program_;  // stopped before the X connections close
  unsigned long main_ = 0;
  unsigned long status_ = 0;
  unsigned long console_ = 0;
};

TEST_F(UiWindows, ConsoleRunsTypedCommandsAndFollowsTheEndOnlyWhileThere) {
  start({});
  if (HasFatalFailure() || IsSkipped()) return;
  x_->press_key(main_, "F11");
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 5s));
  ASSERT_TRUE(tool_->place(console_, 0, 640));
  // The console is 900 x 700: the history above a 40-odd pixel input row.
  constexpr int kWidth = 860;  // left of the scroll bar
  constexpr int kTop = 10;
  constexpr int kHeight = 600;
  auto history = [&] { return tool_->region(console_, 10, kTop, kWidth, kHeight); };
  ASSERT_TRUE(x_->wait_until([&] { return rows_with(history(), light) > 0; }, 5s));
  const int start_rows = rows_with(history(), light);  // the start-up log

  // "h": the help text fills the history, and the view shows its end.
  type(console_, "h");
  const bool filled = x_->wait_until([&] { return rows_with(history(), light) > start_rows + 300; }, 5s);
  if (!filled) dump(tool_->region(console_, 0, 0, 900, 700), "corvina_console_after_h");
  ASSERT_TRUE(filled) << rows_with(history(), light);
  const Region after_help = history();
  EXPECT_GT(rows_with(tool_->region(console_, 10, kTop + kHeight - 40, kWidth, 40), light), 0)
      << "the last lines are at the bottom";

  // More lines while at the end: the view follows them.
  type(console_, "r");
  EXPECT_TRUE(x_->wait_until([&] { return history() != after_help; }, 5s));

  // The view once it has stopped changing: a loaded machine may take a
  // while over typed commands, and a fixed pause could catch it mid-way.
  auto settled_history = [&] {
    Region last = history();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(500ms);
      Region now = history();
      if (now == last) break;
      last = std::move(now);
    }
    return last;
  };

  // Past 300 lines, scrolled up by the user: new lines leave the view alone.
  for (int i = 0; i < 5; ++i) type(console_, "h");
  const Region at_end = settled_history();
  tool_->wheel(console_, 450, 300, 5);
  ASSERT_TRUE(x_->wait_until([&] { return history() != at_end; }, 5s)) << "the wheel scrolled";
  const Region scrolled_up = settled_history();
  type(console_, "r");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(history(), scrolled_up) << "the view stayed where the user put it";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(UiWindows, QuickCommandBarRunsACommandAndShowsTheLastLine) {
  start({});
  if (HasFatalFailure() || IsSkipped()) return;
  std::this_thread::sleep_for(1s);
  const Rgb picture_before = tool_->pixel(main_, 400, 590);
  x_->press_key(main_, "F10");
  // The bar: 56 pixels at the bottom (the history has lines), translucent dark.
  ASSERT_TRUE(x_->wait_until([&] { return count(tool_->region(main_, 0, 544, 800, 56), light) > 0; }, 5s));
  const Rgb fill = tool_->pixel(main_, 400, 546);
  EXPECT_NEAR(fill.b, 25 * 235 / 255 + picture_before.b * 20 / 255, 3)
      << int(fill.r) << "," << int(fill.g) << "," << int(fill.b);
  auto last_line = [&] { return tool_->region(main_, 0, 544, 800, 24); };
  const Region before = last_line();
  type(main_, "vol");
  EXPECT_TRUE(x_->wait_until([&] { return last_line() != before; }, 5s)) << "the answer shows";
  EXPECT_GT(count(last_line(), light), 0);
  // The command went to the shared history: the console window shows it.
  x_->press_key(main_, "F11");
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 5s));
  ASSERT_TRUE(tool_->place(console_, 0, 640));
  EXPECT_TRUE(x_->wait_until([&] { return count(tool_->region(console_, 10, 10, 860, 100), light) > 0; }, 5s));
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(UiWindows, StatusDotAndDiskDotWhileTheDiskIsRead) {
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  // Each sector read shows the dots for a frame or two. A BASIC loop of CAT
  // keeps reading the directory, so a slow screenshot on a loaded machine
  // still meets a transfer (a single game load could end between two).
  // Typing the loop takes a few emulated seconds, many more on a starved
  // machine: hence the long deadline below.
  start({"--disk", disk.string(), "--autocmd", "1 cat:goto 1\nrun"});
  if (HasFatalFailure() || IsSkipped()) return;
  x_->press_key(main_, "F12");
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(status_); }, 5s));
  // Beside the main window: Xvfb keeps no contents of covered windows.
  ASSERT_TRUE(tool_->place(status_, 960, 0));
  // The register dump and the report: many rows of light text.
  EXPECT_TRUE(x_->wait_until([&] { return rows_with(tool_->region(status_, 0, 0, 900, 1200), light) > 500; }, 5s));
  bool status_dot = false;
  bool disk_dot = false;
  bool dot_elsewhere = false;
  // The transfers last a few frames each: poll small regions, fast.
  x_->wait_until(
      [&] {
        for (int i = 0; i < 50 && !(status_dot && disk_dot); ++i) {
          // The dot: 16 x 10, its top-right corner 12 pixels in from the
          // top-right corner of the 800-pixel window.
          const Region corner = tool_->region(main_, 760, 0, 40, 40);
          if (corner.at(780 - 760, 17) == kRed) {
            disk_dot = true;
            dot_elsewhere = dot_elsewhere || reddish(corner.at(771 - 760, 17)) ||
                            reddish(corner.at(788 - 760, 17)) || reddish(corner.at(780 - 760, 11)) ||
                            reddish(corner.at(780 - 760, 22));
          }
          // The "Disk access" line of the report's [FDC] section.
          status_dot = status_dot || count(tool_->region(status_, 100, 850, 300, 300), reddish) > 5;
        }
        return status_dot && disk_dot;
      },
      90s);
  if (!status_dot || !disk_dot) dump(tool_->region(status_, 0, 0, 900, 1250), "corvina_status");
  EXPECT_TRUE(status_dot) << "red dot in the status window during the transfer";
  EXPECT_TRUE(disk_dot) << "disk-activity dot in the main window";
  EXPECT_FALSE(dot_elsewhere) << "the dot covers exactly 772..787 x 12..21";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(UiWindows, MessageBoxBelowTheTopCentreForTwoSeconds) {
  start({});
  if (HasFatalFailure() || IsSkipped()) return;
  std::this_thread::sleep_for(1s);
  const Rgb border = tool_->pixel(main_, 400, 30);
  x_->press_key(main_, "F5");  // "CRT shader enabled" for two seconds
  auto boxed = [&](Rgb p) { return p.r <= 40 && p.g <= 40 && p.b <= 45 && p.b < border.b; };
  ASSERT_TRUE(x_->wait_until([&] { return boxed(tool_->pixel(main_, 400, 30)); }, 3s))
      << "border blue " << int(border.b);
  // The box starts 24 pixels below the top edge.
  EXPECT_FALSE(boxed(tool_->pixel(main_, 400, 21)));
  EXPECT_TRUE(boxed(tool_->pixel(main_, 400, 25)));
  EXPECT_TRUE(x_->wait_until([&] { return !boxed(tool_->pixel(main_, 400, 30)); }, 4s)) << "gone after 2 s";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace corvina
