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
#include "window_probe.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";
constexpr const char* STATUS_TITLE = "Amstrad CPC 6128 - Machine Status";
constexpr const char* CONSOLE_TITLE = "Amstrad CPC 6128 - Console";

using test::count;
using test::dump;
using test::light;
using test::Region;
using test::Rgb;
using test::rows_with;
using test::XTool;

constexpr Rgb kRed{220, 40, 40};

// The status window's "●" is told from the dark panel by being red.
bool reddish(Rgb p) { return p.r > 150 && p.g < 110 && p.b < 110 && p.r - p.g > 90; }

class UiWindows : public test::ProgramWithRomsTest {
 protected:
  // Waits until the main window shows BASIC's still Ready picture, exactly
  // as the core renders it: the boot has settled, whatever the machine's
  // load (the picture before it changes as the firmware starts).
  void wait_for_ready() {
    const test::ReferenceFrames ready = test::reference_frames(os_, amsdos_, nullptr, 0, std::nullopt, 60, 120);
    ASSERT_EQ(ready.hashes.size(), 1u);
    test::expect_window_shows(*x_, main_, ready, 60s, "Ready");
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
    const auto main = x_->wait_for_window(MAIN_TITLE, 60s);
    ASSERT_TRUE(main.has_value()) << program_->error_output();
    main_ = *main;
    status_ = x_->find_window(STATUS_TITLE).value_or(0);
    console_ = x_->find_window(CONSOLE_TITLE).value_or(0);
    ASSERT_NE(status_, 0u);
    ASSERT_NE(console_, 0u);
    // The program centres the main window once more as its loop starts,
    // before it draws its first frame; moved before that, a starved program
    // would move it back over the windows laid out beside it.
    ASSERT_TRUE(x_->wait_until([&] { return tool_->shows_a_frame(main_, 800, 600); }, 60s))
        << "the main window never showed a frame";
    ASSERT_TRUE(tool_->place(main_, 0, 0));
  }

  void type(unsigned long window, const std::string& keys) {
    for (char c : keys) x_->press_key(window, c == ' ' ? "space" : std::string(1, c));
    x_->press_key(window, "Return");
  }

  // The console's input row (its bottom 40 pixels) and the quick command
  // bar's (the main window's bottom 40) show their caret once the field has
  // the focus.
  bool console_caret() { return test::caret_shown(tool_->region(console_, 0, 660, 900, 40)); }
  bool bar_caret() { return test::caret_shown(tool_->region(main_, 0, 560, 800, 40)); }
  void type_in_console(const std::string& keys) {
    ASSERT_TRUE(x_->wait_until([&] { return console_caret(); }, 60s)) << "the console's caret";
    type(console_, keys);
  }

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
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 30s));
  ASSERT_TRUE(tool_->place(console_, 0, 640));
  // The console is 900 x 700: the history above a 40-odd pixel input row.
  constexpr int kWidth = 860;  // left of the scroll bar
  constexpr int kTop = 10;
  constexpr int kHeight = 600;
  auto history = [&] { return tool_->region(console_, 10, kTop, kWidth, kHeight); };
  ASSERT_TRUE(x_->wait_until([&] { return rows_with(history(), light) > 0; }, 30s));
  const int start_rows = rows_with(history(), light);  // the start-up log

  // "h": the help text fills the history, and the view shows its end.
  type_in_console("h");
  const bool filled = x_->wait_until([&] { return rows_with(history(), light) > start_rows + 300; }, 30s);
  if (!filled) dump(tool_->region(console_, 0, 0, 900, 700), "corvina_console_after_h");
  ASSERT_TRUE(filled) << rows_with(history(), light);
  const Region after_help = history();
  EXPECT_GT(rows_with(tool_->region(console_, 10, kTop + kHeight - 40, kWidth, 40), light), 0)
      << "the last lines are at the bottom";

  // More lines while at the end: the view follows them.
  type_in_console("r");
  EXPECT_TRUE(x_->wait_until([&] { return history() != after_help; }, 30s));

  // The scroll bar right of the history: its grab shrinks with every line
  // added, wherever the view is, so a changed bar shows that a command's
  // answer has been drawn.
  auto scroll_bar = [&] { return tool_->region(console_, kWidth + 12, 0, 900 - kWidth - 12, 640); };
  auto type_and_wait_for_answer = [&](const std::string& command) {
    const Region bar_before = scroll_bar();
    type_in_console(command);
    const bool answered = x_->wait_until([&] { return scroll_bar() != bar_before; }, 30s);
    if (!answered) dump(tool_->region(console_, 0, 0, 900, 700), "corvina_console_no_answer");
    return answered;
  };
  // The view once it has stopped changing (the view follows the end a
  // frame after the lines arrive).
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
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(type_and_wait_for_answer("h")) << "answer " << i;
  const Region at_end = settled_history();
  tool_->wheel(console_, 450, 300, 5);
  ASSERT_TRUE(x_->wait_until([&] { return history() != at_end; }, 30s)) << "the wheel scrolled";
  const Region scrolled_up = settled_history();
  ASSERT_TRUE(type_and_wait_for_answer("r")) << "the registers were added";
  EXPECT_EQ(history(), scrolled_up) << "the view stayed where the user put it";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(UiWindows, QuickCommandBarRunsACommandAndShowsTheLastLine) {
  start({});
  if (HasFatalFailure() || IsSkipped()) return;
  wait_for_ready();
  if (HasFailure()) return;
  const Rgb picture_before = tool_->pixel(main_, 400, 590);
  x_->press_key(main_, "F10");
  // The bar: 56 pixels at the bottom (the history has lines), translucent dark.
  ASSERT_TRUE(x_->wait_until([&] { return count(tool_->region(main_, 0, 544, 800, 56), light) > 0; }, 30s));
  const Rgb fill = tool_->pixel(main_, 400, 546);
  EXPECT_NEAR(fill.b, 25 * 235 / 255 + picture_before.b * 20 / 255, 3)
      << int(fill.r) << "," << int(fill.g) << "," << int(fill.b);
  auto last_line = [&] { return tool_->region(main_, 0, 544, 800, 24); };
  const Region before = last_line();
  ASSERT_TRUE(x_->wait_until([&] { return bar_caret(); }, 60s)) << "the bar's caret";
  type(main_, "vol");
  EXPECT_TRUE(x_->wait_until([&] { return last_line() != before; }, 30s)) << "the answer shows";
  EXPECT_GT(count(last_line(), light), 0);
  // The command went to the shared history: the console window shows it.
  x_->press_key(main_, "F11");
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 30s));
  ASSERT_TRUE(tool_->place(console_, 0, 640));
  EXPECT_TRUE(x_->wait_until([&] { return count(tool_->region(console_, 10, 10, 860, 100), light) > 0; }, 30s));
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

// BASIC sends the controller a READ DATA command (0x46, unit 0, C 0, H 0,
// sectors 0 to 255 of size code 2, GPL 42, DTL 255) through its data port
// and then reads no data: the controller stays in its execution phase, as
// it would during a transfer, until the program ends. The dots are due in
// every frame from then on, so no screenshot, however late, can miss them
// (a real transfer shows them for a frame or two per sector).
// (The program ends on "DATA exhausted" once the nine bytes are sent; the
// automatic typing knows no "=", hence no FOR loop.)
constexpr const char* HOLD_A_READ_OPEN =
    "1 read a:out 64383,a:goto 1\n"
    "2 data 70,0,0,0,0,2,255,42,255\n"
    "run";

TEST_F(UiWindows, StatusDotAndDiskDotWhileTheDiskIsRead) {
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  start({"--disk", disk.string(), "--autocmd", HOLD_A_READ_OPEN});
  if (HasFatalFailure() || IsSkipped()) return;
  x_->press_key(main_, "F12");
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(status_); }, 30s));
  // Beside the main window: Xvfb keeps no contents of covered windows.
  ASSERT_TRUE(tool_->place(status_, 960, 0));
  // The register dump and the report: many rows of light text.
  EXPECT_TRUE(x_->wait_until([&] { return rows_with(tool_->region(status_, 0, 0, 900, 1200), light) > 500; }, 30s));
  // The dot: 16 x 10, its top-right corner 12 pixels in from the top-right
  // corner of the 800-pixel window.
  const auto disk_dot = [&] { return tool_->pixel(main_, 780, 17) == kRed; };
  // The "Disk access" line of the report's [FDC] section.
  const auto status_dot = [&] { return count(tool_->region(status_, 100, 850, 300, 300), reddish) > 5; };
  // Typing the program takes a few emulated seconds, minutes on a starved
  // machine.
  const bool both = x_->wait_until([&] { return disk_dot() && status_dot(); }, 300s);
  if (!both) {
    dump(tool_->region(status_, 0, 0, 900, 1250), "corvina_status");
    dump(tool_->region(main_, 0, 0, 800, 600), "corvina_main");
  }
  EXPECT_TRUE(status_dot()) << "red dot in the status window during the transfer";
  EXPECT_TRUE(disk_dot()) << "disk-activity dot in the main window";
  const Region corner = tool_->region(main_, 760, 0, 40, 40);
  EXPECT_FALSE(reddish(corner.at(771 - 760, 17)) || reddish(corner.at(788 - 760, 17)) ||
               reddish(corner.at(780 - 760, 11)) || reddish(corner.at(780 - 760, 22)))
      << "the dot covers exactly 772..787 x 12..21";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(UiWindows, MessageBoxBelowTheTopCentreForTwoSeconds) {
  start({});
  if (HasFatalFailure() || IsSkipped()) return;
  wait_for_ready();
  if (HasFailure()) return;
  const Rgb border = tool_->pixel(main_, 400, 30);
  x_->press_key(main_, "F5");  // "CRT shader enabled" for two seconds
  auto boxed = [&](Rgb p) { return p.r <= 40 && p.g <= 40 && p.b <= 45 && p.b < border.b; };
  // Rows 20..31 of the centre column, read at once (the box lives two
  // seconds; a starved test could otherwise read its rows across its end).
  Region column;
  ASSERT_TRUE(x_->wait_until(
      [&] {
        column = tool_->region(main_, 400, 20, 1, 12);
        return column.width == 1 && boxed(column.at(0, 10));
      },
      30s))
      << "border blue " << int(border.b);
  // The box starts 24 pixels below the top edge.
  EXPECT_FALSE(boxed(column.at(0, 1)));
  EXPECT_TRUE(boxed(column.at(0, 5)));
  // Gone after its two seconds (a generous deadline: expiry is tested at
  // the frames of a possibly starved program).
  EXPECT_TRUE(x_->wait_until([&] { return !boxed(tool_->pixel(main_, 400, 30)); }, 30s)) << "gone after 2 s";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace corvina
