// The real program under Xvfb with the X server's keyboard layout set to
// French, typed at by physical keys (X keycodes through XTEST) as a French
// user types: Shift with the digit keys, the 6 key alone for "-". What the
// main window shows must be the frame the core renders when the same text is
// typed by automatic typing.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/autotype.h"
#include "program_harness.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
// Named, so that the unity build's other window tests keep their own names.
namespace french_host_layout_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";

// X keycodes of the physical keys (evdev numbering, as Xvfb has it).
constexpr unsigned kShiftL = 50;
constexpr unsigned kReturn = 36;
constexpr unsigned kSpace = 65;
constexpr unsigned kDigit1 = 10;  // AE01; AE02-AE10 follow
constexpr unsigned kDigit3 = 12;
constexpr unsigned kDigit6 = 15;
constexpr unsigned kDigit8 = 17;
constexpr unsigned kDigit0 = 19;
// Letters that AZERTY leaves where QWERTY has them.
constexpr unsigned kR = 27;
constexpr unsigned kT = 28;
constexpr unsigned kU = 30;
constexpr unsigned kI = 31;
constexpr unsigned kP = 33;
constexpr unsigned kN = 57;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// One key stroke as a person types it: the keys pressed in order, held,
// released in reverse, with a pause as long as the hold. The holds are the
// stroke's own shape, not a wait for the program (the program holds a quick
// tap for the CPC's scan by itself); Shift chords typed with no gaps at all
// still lose characters here, which this test does not cover.
void stroke(Display* display, unsigned long window, const std::vector<unsigned>& keys) {
  constexpr auto hold = 150ms;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  for (const unsigned key : keys) {
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XSync(display, False);
  }
  std::this_thread::sleep_for(hold);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    XTestFakeKeyEvent(display, *key, False, CurrentTime);
    XSync(display, False);
  }
  std::this_thread::sleep_for(hold);
}

class FrenchHostLayout : public test::ProgramWithRomsTest {
 protected:
};

TEST_F(FrenchHostLayout, TypesABasicLineByTheKeysLegends) {
  CORVINA_REQUIRE_XVFB(display);
  const bool have_layout = std::system("command -v setxkbmap >/dev/null") == 0 &&
                           std::filesystem::exists("/usr/share/X11/xkb/symbols/fr");
  if (!have_layout) {
    if (test::running_in_ci()) FAIL() << "setxkbmap or the XKB layout data missing under CI";
    GTEST_SKIP() << "setxkbmap or the XKB layout data not installed";
  }
  // The test's Xvfb runs with -noreset, so the layout stays when setxkbmap
  // disconnects (a server that resets would go back to its default layout).
  ASSERT_EQ(std::system("setxkbmap -layout fr"), 0);
  DisplayHandle x11(XOpenDisplay(nullptr));
  ASSERT_TRUE(x11);
  ASSERT_EQ(XkbKeycodeToKeysym(x11.get(), kDigit1, 0, 0), static_cast<KeySym>(XK_ampersand))
      << "the X server did not take the French layout";

  const test::ReferenceFrames ready = test::reference_frames(os_, amsdos_, nullptr, 0, std::nullopt, 60, 120);
  // Automatic typing starts after 3 s and takes about 2.5 s; the picture is
  // still after it.
  const test::ReferenceFrames ran =
      test::reference_frames(os_, amsdos_, nullptr, 0, parse_autotype_text("10 print 8-3\nrun\n"), 400, 460);
  ASSERT_EQ(ran.hashes.size(), 1u);
  const auto font = test::find_rom_font(test::read_file_bytes(os_));
  ASSERT_TRUE(font.has_value());
  const std::string text = test::screen_text_block(ran.machine, *font);
  ASSERT_NE(text.find("10 print 8-3\nrun\n 5\nReady"), std::string::npos) << text;

  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  test::expect_window_shows(x, *main, ready, 120s, "Ready");

  const std::vector<std::vector<unsigned>> line = {
      {kShiftL, kDigit1}, {kShiftL, kDigit0}, {kSpace}, {kP}, {kR}, {kI}, {kN}, {kT}, {kSpace},
      {kShiftL, kDigit8}, {kDigit6},          {kShiftL, kDigit3}, {kReturn},
      {kR},               {kU},               {kN},               {kReturn},
  };
  for (const std::vector<unsigned>& keys : line) stroke(x11.get(), *main, keys);
  test::expect_window_shows(x, *main, ran, 120s, "10 print 8-3, run");
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace french_host_layout_test
}  // namespace corvina
