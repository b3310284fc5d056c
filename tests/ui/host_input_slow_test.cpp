// Host input in the real program under Xvfb (no window manager), driven
// through XTEST and xdotool: a click in one window is no click in another
// (the console's input line and the quick command bar keep what is typed
// across a click in the other window; a click on the console window lying
// over the virtual keyboard presses no CPC key); a click on the console's
// history leaves the keyboard with its input line; lines typed at 40 ms a
// key, also right after Return, F11 or F10, reach the input lines whole and
// in order; and text typed at 25 characters a second reaches BASIC whole
// and in order.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/autotype.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "corvina/panels/virtual_key_rects.h"
#include "program_harness.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"
#include "window_probe.h"
#include "tools/keyboard_picture/palette.h"

namespace corvina::host_input_windows {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";
constexpr const char* CONSOLE_TITLE = "Amstrad CPC 6128 - Console";

// Indexes into VIRTUAL_KEY_RECTS.
constexpr size_t LEFT_SHIFT = 52;
constexpr size_t KEY_P = 28;

using test::caret_shown;
using test::dump;
using test::light;
using test::Region;
using test::Rgb;
using test::XTool;

bool near(Rgb p, keyboard_picture::Rgb want, int tolerance) {
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
         std::abs(p.b - want.b) <= tolerance;
}

// The console history's text lines, as bands of rows holding light pixels.
struct Lines {
  std::vector<std::pair<int, int>> bands;  // [top, bottom) rows
  Region region;

  // The pixels of the last `count` lines, wherever they stand.
  Region last(size_t count) const { return span(count, count); }
  // The pixels of `count` lines from the `from_end`th last one on.
  Region span(size_t from_end, size_t count) const {
    Region part;
    if (bands.size() < from_end || count == 0 || count > from_end) return part;
    const int top = bands[bands.size() - from_end].first;
    const int bottom = bands[bands.size() - from_end + count - 1].second;
    part.width = region.width;
    part.height = bottom - top;
    part.pixels.assign(region.pixels.begin() + static_cast<ptrdiff_t>(top * region.width),
                       region.pixels.begin() + static_cast<ptrdiff_t>(bottom * region.width));
    return part;
  }
};

Lines text_lines(Region region) {
  Lines lines;
  int top = -1;
  for (int y = 0; y <= region.height; ++y) {
    bool any = false;
    for (int x = 0; y < region.height && x < region.width && !any; ++x) any = light(region.at(x, y));
    if (any && top < 0) top = y;
    if (!any && top >= 0) {
      lines.bands.emplace_back(top, y);
      top = -1;
    }
  }
  lines.region = std::move(region);
  return lines;
}

class HostInputWindows : public test::ProgramWithRomsTest {
 protected:
  void start() {
    // Room for the 800 x 600 main window with the 900 x 700 console below
    // or beside it (XGetImage fails on a window that reaches past the
    // screen).
    xvfb_.emplace(2000, 1400);
    if (!xvfb_->ok()) {
      if (test::running_in_ci()) FAIL() << "Xvfb could not start under CI: " << xvfb_->error();
      GTEST_SKIP() << "Xvfb could not start: " << xvfb_->error();
    }
    x_.emplace();
    tool_.emplace();
    ASSERT_TRUE(x_->ok());
    ASSERT_TRUE(tool_->ok());
    program_.emplace(std::vector<std::string>{});
    ASSERT_TRUE(program_->started());
    const auto main = x_->wait_for_window(MAIN_TITLE, 60s);
    ASSERT_TRUE(main.has_value()) << program_->error_output();
    main_ = *main;
    console_ = x_->find_window(CONSOLE_TITLE).value_or(0);
    ASSERT_NE(console_, 0u);
    // The program centres the main window once more as its loop starts,
    // before its first frame: laid out earlier, it could move back.
    ASSERT_TRUE(x_->wait_until([&] { return tool_->shows_a_frame(main_, 800, 600); }, 60s))
        << "the main window never showed a frame";
    ASSERT_TRUE(tool_->place(main_, 0, 0));
  }

  // F11, and the console at (x, y), its history drawn.
  void show_console_at(int x, int y) {
    x_->press_key(main_, "F11");
    ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 60s));
    ASSERT_TRUE(tool_->place(console_, x, y));
    ASSERT_TRUE(x_->wait_until([&] { return !history().bands.empty(); }, 60s)) << "the start-up log";
  }

  // The console's history area: left of its scroll bar, above the input row.
  Lines history() { return text_lines(tool_->region(console_, 10, 0, 850, 645)); }

  // The console's input row (its bottom 40 pixels) and the quick command
  // bar's (the main window's bottom 40).
  bool console_caret() { return caret_shown(tool_->region(console_, 0, 660, 900, 40)); }
  bool bar_caret() { return caret_shown(tool_->region(main_, 0, 560, 800, 40)); }
  // The console's input line clicked; it has the focus.
  void focus_console_input() {
    x_->click(console_, 450, 680);
    ASSERT_TRUE(x_->wait_until([&] { return console_caret(); }, 60s)) << "the console's caret";
  }

  // Each key pressed and released with the window given the focus first.
  void type(unsigned long window, const std::string& keys) {
    for (char c : keys) x_->press_key(window, std::string(1, c));
    x_->press_key(window, "Return");
  }

  // Keys struck the way xdotool strikes them: each pressed and released at
  // once, 40 ms apart, to whichever window has the keyboard. At 40 ms a key
  // a program drawing 50 frames a second gets a key stroke in most frames'
  // events, and the next line begins while the line just submitted is
  // still taking the focus back.
  void strike(const std::string& keys) {
    ASSERT_EQ(std::system(("xdotool key --delay 40 " + keys).c_str()), 0) << keys;
  }

  // The echo and answer lines of `command` typed into the console's line,
  // once it shows its caret, as they stand at the end of the history.
  std::optional<Region> answer_of(const std::string& command) {
    if (!x_->wait_until([&] { return console_caret(); }, 60s)) return std::nullopt;
    const size_t before = history().bands.size();
    type(console_, command);
    const std::optional<Lines> lines = wait_for_lines(before + 2);
    if (!lines) return std::nullopt;
    return lines->last(2);
  }

  // Waits until the history has grown by `count` lines at least and its
  // last lines are `expected`; a failure leaves both pictures behind.
  bool history_ends_with(size_t before, size_t count, const Region& expected, const std::string& name) {
    Lines lines;
    const bool shown = x_->wait_until(
        [&] {
          lines = history();
          return lines.bands.size() >= before + count && lines.last(count) == expected;
        },
        60s);
    if (!shown) {
      dump(lines.region, "corvina_history_" + name);
      dump(expected, "corvina_expected_" + name);
    }
    return shown;
  }

  // Waits until the history holds `count` lines; they are returned.
  std::optional<Lines> wait_for_lines(size_t count) {
    Lines lines;
    if (!x_->wait_until([&] { return (lines = history()).bands.size() >= count; }, 60s)) return std::nullopt;
    return lines;
  }

  // The CPC's screen as the main window must show it once BASIC is ready.
  test::ReferenceFrames ready_frames() {
    return test::reference_frames(os_, amsdos_, nullptr, 0, std::nullopt, 60, 120);
  }

  // Destroyed in reverse order: the program, the X connections, the server.
  std::optional<test::XvfbDisplay> xvfb_;
  std::optional<test::XSession> x_;
  std::optional<XTool> tool_;
  std::optional<test::ProgramProcess> program_;
  unsigned long main_ = 0;
  unsigned long console_ = 0;
};

TEST_F(HostInputWindows, ConsoleKeepsItsInputLineAcrossAClickOnTheCpcPicture) {
  start();
  if (HasFatalFailure() || IsSkipped()) return;
  show_console_at(0, 640);
  if (HasFatalFailure()) return;
  const size_t start_lines = history().bands.size();

  // The echo of "b" and its answer, as the history shows them.
  focus_console_input();
  if (HasFatalFailure()) return;
  type(console_, "b");
  const std::optional<Lines> with_b = wait_for_lines(start_lines + 2);
  ASSERT_TRUE(with_b.has_value()) << "the first b never reached the history";
  const Region b_answer = with_b->last(2);

  // The echo of "r", then the register dump, whole, in a later frame. A
  // submitted line gives the field the focus again a frame or two later.
  ASSERT_TRUE(x_->wait_until([&] { return console_caret(); }, 60s));
  type(console_, "r");
  const std::optional<Lines> with_registers = wait_for_lines(start_lines + 4);
  ASSERT_TRUE(with_registers.has_value()) << "the registers never came";
  const size_t before_click = with_registers->bands.size();
  ASSERT_TRUE(x_->wait_until([&] { return console_caret(); }, 60s));

  x_->click(main_, 400, 300);  // the CPC picture, no panel open
  type(console_, "b");         // the console given the keyboard back first
  Lines lines;
  const bool typed = x_->wait_until(
      [&] {
        lines = history();
        return lines.bands.size() > before_click && lines.last(2) == b_answer;
      },
      60s);
  if (!typed) {
    dump(lines.region, "corvina_history_after_b");
    dump(b_answer, "corvina_b_answer");
  }
  EXPECT_TRUE(typed) << "the second b is in the history: " << lines.bands.size() << " lines, " << before_click
                     << " before the click";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(HostInputWindows, QuickCommandBarKeepsItsTextAcrossAClickOnTheConsole) {
  start();
  if (HasFatalFailure() || IsSkipped()) return;
  show_console_at(0, 640);
  if (HasFatalFailure()) return;
  const size_t start_lines = history().bands.size();

  // "abc" typed in the console: how its echo and answer look.
  focus_console_input();
  if (HasFatalFailure()) return;
  type(console_, "abc");
  const std::optional<Lines> reference = wait_for_lines(start_lines + 2);
  ASSERT_TRUE(reference.has_value());
  const Region abc_answer = reference->last(2);

  x_->press_key(main_, "F10");
  ASSERT_TRUE(x_->wait_until([&] { return bar_caret(); }, 60s)) << "the bar's field has the focus";
  x_->press_key(main_, "a");
  x_->click(console_, 450, 300);  // the console's history
  x_->press_key(main_, "b");      // back to the main window
  x_->press_key(main_, "c");
  x_->press_key(main_, "Return");
  Lines lines;
  const bool submitted = x_->wait_until(
      [&] {
        lines = history();
        // Past the console's own "abc": the bar's echo and answer.
        return lines.bands.size() >= start_lines + 4 && lines.last(2) == abc_answer;
      },
      60s);
  if (!submitted) {
    dump(lines.region, "corvina_history_after_bar");
    dump(abc_answer, "corvina_abc_answer");
    dump(tool_->region(main_, 0, 0, 800, 600), "corvina_main_with_bar");
  }
  EXPECT_TRUE(submitted) << "the bar submitted abc: " << lines.bands.size() << " lines, " << start_lines + 2
                         << " before";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

// A click on the console's history, the usual way to bring a window
// forward, leaves the keyboard with the input line: what is typed next is a
// command, each time.
TEST_F(HostInputWindows, AClickOnTheConsoleHistoryLeavesTheKeysToItsInputLine) {
  start();
  if (HasFatalFailure() || IsSkipped()) return;
  show_console_at(0, 640);
  if (HasFatalFailure()) return;
  const std::optional<Region> vol = answer_of("vol");
  ASSERT_TRUE(vol.has_value()) << "vol typed into the focused line";
  for (int click = 0; click < 3; ++click) {
    SCOPED_TRACE(click);
    const size_t before = history().bands.size();
    x_->click(console_, 450, 300 - click * 100);
    type(console_, "vol");  // at once, the caret not waited for
    ASSERT_TRUE(history_ends_with(before, 2, *vol, "after_click")) << "vol typed after the click";
  }
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

// Lines typed at 40 ms a key go into the console's line whole and in order:
// none of the keys that arrive while the line takes the focus back after
// Return is lost, BackSpace included.
TEST_F(HostInputWindows, LinesTypedQuicklyReachTheConsoleWholeAndInOrder) {
  start();
  if (HasFatalFailure() || IsSkipped()) return;
  show_console_at(0, 640);
  if (HasFatalFailure()) return;
  // The four lines typed one at a time, each once the caret is back.
  const size_t start_lines = history().bands.size();
  for (const char* command : {"vol", "b", "vol", "b"}) {
    ASSERT_TRUE(answer_of(command).has_value()) << command;
  }
  const std::optional<Lines> typed_slowly = wait_for_lines(start_lines + 8);
  ASSERT_TRUE(typed_slowly.has_value());
  const Region reference = typed_slowly->last(8);

  const size_t before = typed_slowly->bands.size();
  tool_->focus(console_);
  strike("v o l Return b x BackSpace Return v o l Return b Return");
  EXPECT_TRUE(history_ends_with(before, 8, reference, "typed_quickly")) << "the same four lines";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

// What is typed right after F11 (the console shown for the first time and
// given the keyboard, as a window manager does) goes into the console's
// line, and right after F10 into the quick command bar's: nothing waits for
// the caret.
TEST_F(HostInputWindows, KeysTypedRightAfterF11OrF10GoIntoTheLine) {
  start();
  if (HasFatalFailure() || IsSkipped()) return;
  x_->press_key(main_, "F11");
  // The keys follow as soon as the window is on the screen: looked at
  // every 2 ms, not the usual 50.
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 60s, 2ms));
  tool_->focus(console_);
  strike("v o l Return");
  tool_->focus(main_);
  strike("F10 v o l Return");
  // Beside the main window to be read, and "vol" typed once more the slow
  // way: its echo and answer three times over, whatever the order in which
  // the two lines went in.
  ASSERT_TRUE(tool_->place(console_, 0, 640));
  ASSERT_TRUE(answer_of("vol").has_value());
  Lines lines;
  const bool three_times = x_->wait_until(
      [&] {
        lines = history();
        return lines.bands.size() >= 6 && lines.span(6, 2) == lines.last(2) && lines.span(4, 2) == lines.last(2);
      },
      60s);
  if (!three_times) dump(lines.region, "corvina_history_after_f11_f10");
  EXPECT_TRUE(three_times) << "vol typed after F11, after F10 and the slow way";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

// Where the keyboard picture lies in the main window: the extent of the key
// faces' colour (the leftmost face begins 6 picture pixels inside Escape's
// rectangle at x 47, the rightmost ends 6 inside f9's at 1762; the top row's
// faces begin 4 below y 251, the bottom row's end 10 above 721).
struct Placement {
  float left = 0;
  float top = 0;
  float scale = 0;
  bool operator==(const Placement&) const = default;
  std::pair<int, int> centre(size_t key) const {
    const VirtualKeyRect& r = VIRTUAL_KEY_RECTS[key];
    return {static_cast<int>(std::lround(left + (r.x0 + r.x1) / 2 * scale)),
            static_cast<int>(std::lround(top + (r.y0 + r.y1) / 2 * scale))};
  }
};

std::optional<Placement> find_keyboard(const Region& shot) {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (near(shot.at(x, y), keyboard_picture::KEY_COLOUR, 6)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) return std::nullopt;
  Placement placement;
  placement.scale = static_cast<float>(x1 + 1 - x0) / (1756.0f - 53.0f);
  placement.left = static_cast<float>(x0) - 53.0f * placement.scale;
  placement.top = static_cast<float>(y0) - 255.0f * placement.scale;
  return placement;
}

// Yellow outline pixels round a key: it is down (a latched Shift).
int yellow_round(XTool& tool, unsigned long window, const Placement& at, size_t key) {
  const VirtualKeyRect& r = VIRTUAL_KEY_RECTS[key];
  const int x = static_cast<int>(at.left + r.x0 * at.scale) - 3;
  const int y = static_cast<int>(at.top + r.y0 * at.scale) - 3;
  const int width = static_cast<int>((r.x1 - r.x0) * at.scale) + 6;
  const int height = static_cast<int>((r.y1 - r.y0) * at.scale) + 6;
  const Region region = tool.region(window, x, y, width, height);
  return static_cast<int>(std::count_if(region.pixels.begin(), region.pixels.end(),
                                        [](Rgb p) { return p.r > 200 && p.g > 200 && p.b < 80; }));
}

// The main window's top `rows` rows against the frame, within 8 per channel.
bool top_rows_match(const Region& shot, const FrameBuffer& frame, int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      const size_t offset = (static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)) * 3;
      const Rgb got = shot.at(x, y);
      if (std::abs(got.r - frame.pixels[offset]) > 8 || std::abs(got.g - frame.pixels[offset + 1]) > 8 ||
          std::abs(got.b - frame.pixels[offset + 2]) > 8) {
        return false;
      }
    }
  }
  return true;
}

TEST_F(HostInputWindows, AClickOnTheConsoleOverTheVirtualKeyboardPressesNoCpcKey) {
  // What the CPC must show at the end: Ready, then the host's x typed with
  // the virtual keyboard's Shift still latched, a capital X. A click that
  // reached the key under the console would have typed a P and let Shift go.
  Result<Machine> built = test::build_rom_machine(os_, amsdos_);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine& machine = built.value();
  for (int frame = 0; frame < 120; ++frame) run_frame(machine);
  const auto set = [&](uint64_t line, uint8_t bit, bool down) {
    uint8_t& row = machine.psg.keyboard_matrix[line];
    row = down ? static_cast<uint8_t>(row & ~(1U << bit)) : static_cast<uint8_t>(row | (1U << bit));
  };
  set(2, 5, true);  // Shift
  set(7, 7, true);  // X
  for (int frame = 0; frame < 3; ++frame) run_frame(machine);
  set(7, 7, false);
  for (int frame = 0; frame < 25; ++frame) run_frame(machine);
  const std::vector<std::string> text = test::screen_text(machine, *test::find_rom_font(test::read_file_bytes(os_)));
  ASSERT_NE(std::find(text.begin(), text.end(), "X?"), text.end()) << "X and the cursor after Ready";
  FrameBuffer expected;
  render_screen(machine, expected);

  start();
  if (HasFatalFailure() || IsSkipped()) return;
  test::expect_window_shows(*x_, main_, ready_frames(), 120s, "Ready");

  x_->press_key(main_, "F7");
  // The picture where it stays: ImGui sizes a new window over its first
  // frames, so the same place in two screenshots in a row.
  std::optional<Placement> keyboard;
  ASSERT_TRUE(x_->wait_until(
      [&] {
        const std::optional<Placement> now = find_keyboard(tool_->region(main_, 0, 0, 800, 600));
        const bool still = now.has_value() && now == keyboard;
        keyboard = now;
        return still;
      },
      60s))
      << "no keyboard picture";
  const auto [shift_x, shift_y] = keyboard->centre(LEFT_SHIFT);
  x_->click(main_, shift_x, shift_y);
  const bool latched = x_->wait_until([&] { return yellow_round(*tool_, main_, *keyboard, LEFT_SHIFT) > 20; }, 60s);
  if (!latched) dump(tool_->region(main_, 0, 0, 800, 600), "corvina_keyboard_shift");
  ASSERT_TRUE(latched) << "Shift latched";

  // The console over the keyboard's right half, its corner on the P key;
  // the main window keeps the keyboard focus.
  x_->press_key(main_, "F11");
  ASSERT_TRUE(x_->wait_until([&] { return x_->is_viewable(console_); }, 60s));
  const auto [p_x, p_y] = keyboard->centre(KEY_P);
  ASSERT_TRUE(tool_->place(console_, p_x - 20, p_y - 20));
  tool_->focus(main_);
  x_->click(console_, 20, 20);

  x_->hold_key(main_, "x", 100ms);
  // Above the keyboard window's title bar.
  const int rows = std::clamp(static_cast<int>(keyboard->top) - 60, 0, FRAME_HEIGHT);
  ASSERT_GT(rows, 300);
  EXPECT_TRUE(x_->wait_until([&] { return top_rows_match(tool_->region(main_, 0, 0, 800, rows), expected, rows); },
                             60s))
      << "the CPC shows Ready and a capital X only";
  EXPECT_GT(yellow_round(*tool_, main_, *keyboard, LEFT_SHIFT), 20) << "Shift still latched";
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

TEST_F(HostInputWindows, TextTypedAt25CharactersASecondReachesBasicWhole) {
  const std::string text = "abcdefghijklmnopqrst";
  // The core's automatic typing of the same text: the typing starts after
  // 3 s and takes about 2 s; then a still picture.
  const test::ReferenceFrames typed =
      test::reference_frames(os_, amsdos_, nullptr, 0, parse_autotype_text(text + "\n"), 320, 360);
  ASSERT_EQ(typed.hashes.size(), 1u);
  const std::vector<std::string> rows =
      test::screen_text(typed.machine, *test::find_rom_font(test::read_file_bytes(os_)));
  ASSERT_NE(std::find(rows.begin(), rows.end(), text), rows.end());

  start();
  if (HasFatalFailure() || IsSkipped()) return;
  test::expect_window_shows(*x_, main_, ready_frames(), 120s, "Ready");
  // The firmware drops keys for a frame or two after it prints Ready, and
  // the picture stays the same: a console command's answer (one command is
  // run per frame, after its emulation) shows that the machine ran on.
  show_console_at(820, 0);
  if (HasFatalFailure()) return;
  const size_t lines = history().bands.size();
  focus_console_input();
  if (HasFatalFailure()) return;
  type(console_, "r");
  ASSERT_TRUE(wait_for_lines(lines + 2).has_value()) << "the registers";
  tool_->focus(main_);
  // xdotool holds each key 20 ms and leaves 20 ms before the next: most
  // presses and releases share a frame's batch of events.
  ASSERT_EQ(std::system(("xdotool type --delay 40 " + text + " && xdotool key Return").c_str()), 0);
  test::expect_window_shows(*x_, main_, typed, 120s, "the typed line and BASIC's answer");
  EXPECT_EQ(program_->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace corvina::host_input_windows
