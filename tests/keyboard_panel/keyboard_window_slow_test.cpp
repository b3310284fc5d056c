// The virtual keyboard end to end: the real program under a private Xvfb,
// F7 opens the keyboard window, xdotool clicks the keys of `print 7` and
// Return on the picture (Shift latched for the 7, as on the French
// keyboard), and BASIC prints 7. The positions come from the key rectangle
// table and the picture's scale, measured on a screenshot of the window. The
// window's CPC picture is then compared with what the core renders after the
// same matrix positions are pressed in a headless machine.
#include <gtest/gtest.h>
#include <signal.h>
#include "support/child_process.h"
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_read.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "corvina/panels/keyboard_picture.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"
#include "tools/keyboard_picture/palette.h"


namespace corvina {
namespace {

#if defined(CORVINA_PROGRAM)

using namespace std::chrono_literals;

// Indexes into VIRTUAL_KEY_RECTS.
constexpr size_t KEY_7 = 7;
constexpr size_t KEY_R = 22;
constexpr size_t KEY_T = 23;
constexpr size_t KEY_I = 26;
constexpr size_t KEY_P = 28;
constexpr size_t RETURN_UPPER = 31;
constexpr size_t LEFT_SHIFT = 52;
constexpr size_t KEY_N = 58;
constexpr size_t SPACE = 70;

// The program, stopped by its process id (SIGTERM becomes SDL's quit event)
// when the test ends.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    pid_ = test::spawn_tied_child(args);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() { stop(); }

  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a shell command and returns its standard output.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The main window's X id, once it is mapped.
std::optional<std::string> wait_for_main_window(Program& program) {
  for (int i = 0; i < 600 && program.running(); ++i) {
    const std::string id = output_of("xdotool search --onlyvisible --name '^Corvina - ' 2>/dev/null | head -n 1");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

std::optional<RgbaImage> screenshot(const std::string& window, const std::filesystem::path& path) {
  if (!run("xwd -id " + window + " -silent | convert xwd:- png:'" + path.string() + "'")) return std::nullopt;
  const Result<std::vector<uint8_t>> bytes = read_file_prefix(path, 64u << 20);
  if (!bytes.ok()) return std::nullopt;
  Result<RgbaImage> image = decode_png_rgba(bytes.value());
  if (!image.ok()) return std::nullopt;
  return std::move(image).value();
}

// Where the keyboard picture lies in the window: its top-left corner and its
// scale, measured from the extent of the key faces' colour. The leftmost face
// begins 6 picture pixels inside the Escape key's rectangle (x 47), the
// rightmost ends 6 inside f9's (x 1762); the top row's faces begin 4 below y
// 251, the bottom row's end 10 above y 721.
struct PicturePlacement {
  float left = 0;
  float top = 0;
  float scale_x = 0;
  float scale_y = 0;
};

std::optional<PicturePlacement> find_picture(const RgbaImage& shot) {
  const keyboard_picture::Rgb key = keyboard_picture::KEY_COLOUR;
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (uint32_t y = 0; y < shot.height; ++y) {
    for (uint32_t x = 0; x < shot.width; ++x) {
      const uint8_t* p = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 4];
      if (std::abs(p[0] - key.r) <= 6 && std::abs(p[1] - key.g) <= 6 && std::abs(p[2] - key.b) <= 6) {
        x0 = std::min(x0, static_cast<int>(x));
        y0 = std::min(y0, static_cast<int>(y));
        x1 = std::max(x1, static_cast<int>(x));
        y1 = std::max(y1, static_cast<int>(y));
      }
    }
  }
  if (x1 < 0) return std::nullopt;
  PicturePlacement placement;
  // Pixel x covers [x, x + 1): the faces span [x0, x1 + 1).
  placement.scale_x = static_cast<float>(x1 + 1 - x0) / (1756.0f - 53.0f);
  placement.scale_y = static_cast<float>(y1 + 1 - y0) / (711.0f - 255.0f);
  placement.left = static_cast<float>(x0) - 53.0f * placement.scale_x;
  placement.top = static_cast<float>(y0) - 255.0f * placement.scale_y;
  return placement;
}

void press_key(const std::string& window, const PicturePlacement& at, size_t key) {
  const VirtualKeyRect& r = VIRTUAL_KEY_RECTS[key];
  const int x = static_cast<int>(std::lround(at.left + (r.x0 + r.x1) / 2 * at.scale_x));
  const int y = static_cast<int>(std::lround(at.top + (r.y0 + r.y1) / 2 * at.scale_y));
  // Held for several frames, so the firmware's keyboard scan sees the key.
  run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
      " sleep 0.08 mousedown 1 sleep 0.25 mouseup 1 sleep 0.15");
}

// Pixels of the screenshot's top `rows` rows that differ from the frame;
// `first` names the first of them.
int mismatches_above(const RgbaImage& shot, const FrameBuffer& frame, int rows, std::string& first) {
  if (shot.width != static_cast<uint32_t>(FRAME_WIDTH) || shot.height != static_cast<uint32_t>(FRAME_HEIGHT)) {
    first = "size " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    return FRAME_WIDTH * FRAME_HEIGHT;
  }
  int mismatches = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      const Rgb want = frame_pixel(frame, x, y);
      const uint8_t* got = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 4];
      if (std::abs(got[0] - want.r) > 8 || std::abs(got[1] - want.g) > 8 || std::abs(got[2] - want.b) > 8) {
        if (mismatches++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return mismatches;
}

// Screenshots until `done` accepts one or the time is up; the last one.
template <typename Done>
std::optional<RgbaImage> screenshot_until(const std::string& window, const std::filesystem::path& path,
                                          std::chrono::milliseconds timeout, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<RgbaImage> shot;
  do {
    shot = screenshot(window, path);
    if (shot && done(*shot)) break;
    std::this_thread::sleep_for(200ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return shot;
}

TEST(KeyboardWindow, ClickingPrint7AndReturnMakesBasicPrint7) {
  CORVINA_REQUIRE_TESTDATA(os_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  test::TempHome home(true);
  std::filesystem::create_directories(home.rom_dir());
  std::filesystem::copy_file(os_rom, home.rom_dir() / "OS6128-AZERTY.rom");
  std::filesystem::copy_file(amsdos_rom, home.rom_dir() / "AMSDOS.ROM");
  CORVINA_REQUIRE_XVFB(display);
  const test::TempDir scratch;

  // What the window must show: BASIC's Ready, then the same keys pressed
  // headless, each through its matrix position.
  Result<Machine> built = test::build_rom_machine(os_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine& machine = built.value();
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(os_rom));
  ASSERT_TRUE(font.has_value());
  const auto has_row = [&](const std::string& wanted) {
    const std::vector<std::string> rows = test::screen_text(machine, *font);
    return std::find(rows.begin(), rows.end(), wanted) != rows.end();
  };
  for (int frame = 0; frame < 100 && !has_row("Ready"); ++frame) run_frame(machine);
  ASSERT_TRUE(has_row("Ready"));
  for (int frame = 0; frame < 10; ++frame) run_frame(machine);
  FrameBuffer ready;
  render_screen(machine, ready);
  const auto set_key = [&](size_t key, bool down) {
    const VirtualKeyRect& r = VIRTUAL_KEY_RECTS[key];
    uint8_t& line = machine.psg.keyboard_matrix[r.line];
    line = down ? static_cast<uint8_t>(line & ~(1u << r.bit)) : static_cast<uint8_t>(line | (1u << r.bit));
  };
  for (size_t key : {KEY_P, KEY_R, KEY_I, KEY_N, KEY_T, SPACE, KEY_7, RETURN_UPPER}) {
    if (key == KEY_7) set_key(LEFT_SHIFT, true);
    set_key(key, true);
    for (int frame = 0; frame < 3; ++frame) run_frame(machine);
    set_key(key, false);
    set_key(LEFT_SHIFT, false);
    for (int frame = 0; frame < 3; ++frame) run_frame(machine);
  }
  for (int frame = 0; frame < 25; ++frame) run_frame(machine);
  const std::vector<std::string> rows = test::screen_text(machine, *font);
  const auto echo = std::find(rows.begin(), rows.end(), "print 7");
  ASSERT_NE(echo, rows.end()) << test::screen_text_block(machine, *font);
  ASSERT_NE(echo + 1, rows.end());
  EXPECT_EQ(*(echo + 1), " 7");
  FrameBuffer expected;
  render_screen(machine, expected);

  Program program({CORVINA_PROGRAM});
  ASSERT_TRUE(program.started());
  const std::optional<std::string> window = wait_for_main_window(program);
  ASSERT_TRUE(window.has_value()) << "no main window";
  run("xdotool windowfocus --sync " + *window);
  // Keys clicked before BASIC's Ready would be lost: wait until the window
  // shows it (a loaded machine may take many seconds).
  std::string first;
  const std::optional<RgbaImage> at_ready = screenshot_until(
      *window, scratch.path() / "ready.png", 60s,
      [&](const RgbaImage& shot) { return mismatches_above(shot, ready, FRAME_HEIGHT, first) == 0; });
  ASSERT_TRUE(at_ready && mismatches_above(*at_ready, ready, FRAME_HEIGHT, first) == 0)
      << "the window never showed Ready; first difference at " << first;

  // Through XTEST to the focused window: SDL does not reliably take keys sent
  // to a window with XSendEvent (xdotool key --window).
  run("xdotool key F7");
  std::optional<PicturePlacement> picture;
  const std::optional<RgbaImage> shot =
      screenshot_until(*window, scratch.path() / "keyboard.png", 60s, [&](const RgbaImage& image) {
        picture = find_picture(image);
        return picture.has_value();
      });
  ASSERT_TRUE(shot.has_value());
  ASSERT_TRUE(picture.has_value()) << "no keyboard picture on screen";
  // The picture keeps its aspect ratio.
  EXPECT_NEAR(picture->scale_x, picture->scale_y, 0.02f * picture->scale_x);

  for (size_t key : {KEY_P, KEY_R, KEY_I, KEY_N, KEY_T, SPACE, LEFT_SHIFT, KEY_7, RETURN_UPPER}) {
    press_key(*window, *picture, key);
  }

  // At the default size the window shows the 800 x 600 frame pixel for
  // pixel. Everything above the keyboard window (its title bar lies a little
  // above the picture) must match, the typed line and BASIC's answer
  // included.
  const int rows_compared = std::clamp(static_cast<int>(picture->top) - 60, 0, FRAME_HEIGHT);
  ASSERT_GT(rows_compared, 320) << "the keyboard window covers the text rows";
  const std::optional<RgbaImage> typed = screenshot_until(
      *window, scratch.path() / "typed.png", 30s,
      [&](const RgbaImage& image) { return mismatches_above(image, expected, rows_compared, first) == 0; });
  program.stop();
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(mismatches_above(*typed, expected, rows_compared, first), 0) << "first at " << first;
}

#else

TEST(KeyboardWindow, ClickingPrint7AndReturnMakesBasicPrint7) { CORVINA_SKIP_UNLESS_CI("the corvina program is not built"); }

#endif

}  // namespace
}  // namespace corvina
