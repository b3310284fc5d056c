// The real program under Xvfb with the X server's keyboard layout set to
// French, typed at by physical keys (X keycodes through XTEST): as a French
// user types (Shift with the digit keys, the 6 key alone for "-"), and as a
// typing tool types, Shift going down and up together with its key. What the
// main window shows must be the frame the core renders when the same text
// reaches the CPC keyboard slowly.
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

#include "core/chips/keyboard.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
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
// tap for the CPC's scan by itself).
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

constexpr HostKey kCpcShiftKey = 47;  // the host's left Shift, the CPC Shift

// The CPC keys of the French firmware that the texts below need: the key
// (HostKey) and whether the CPC Shift goes with it.
struct CpcStroke {
  HostKey key = NO_HOST_KEY;
  bool shift = false;
};

std::optional<CpcStroke> cpc_stroke(char c) {
  if (c >= 'a' && c <= 'z') return CpcStroke{static_cast<HostKey>(c - 'a'), false};
  if (c >= 'A' && c <= 'Z') return CpcStroke{static_cast<HostKey>(c - 'A'), true};
  if (c >= '0' && c <= '9') return CpcStroke{static_cast<HostKey>(26 + c - '0'), true};
  switch (c) {
    case ' ': return CpcStroke{45, false};
    case '\n': return CpcStroke{40, false};
    case '-': return CpcStroke{53, false};
    case '_': return CpcStroke{53, true};
    case '=': return CpcStroke{54, false};
    case ':': return CpcStroke{56, false};
    case ';': return CpcStroke{61, false};
    case '"': return CpcStroke{29, false};  // the unshifted 3 key
    default: return std::nullopt;
  }
}

// The frames [from, to) of a headless machine that had `text` typed on its
// keyboard matrix at frame 100 (at BASIC's prompt), each key held long and
// Shift wrapped around it with frames to spare: the picture the program must
// show once the same text has been typed on the host.
test::ReferenceFrames typed_slowly(const std::filesystem::path& os, const std::filesystem::path& amsdos,
                                   const std::string& text, int from, int to) {
  const auto type = [&text](Machine& machine) {
    const auto frames = [&machine](int count) {
      for (int i = 0; i < count; ++i) run_frame(machine);
    };
    for (const char c : text) {
      const std::optional<CpcStroke> key = cpc_stroke(c);
      ASSERT_TRUE(key.has_value()) << "no CPC key for '" << c << "'";
      if (key->shift) set_host_key(machine.psg, kCpcShiftKey, true);
      frames(2);
      set_host_key(machine.psg, key->key, true);
      frames(3);
      set_host_key(machine.psg, key->key, false);
      frames(1);
      if (key->shift) set_host_key(machine.psg, kCpcShiftKey, false);
      frames(3);
    }
  };
  return test::reference_frames(os, amsdos, type, 100, std::nullopt, from, to);
}

class FrenchHostLayout : public test::ProgramWithRomsTest {
 protected:
  // Sets the test's X server to the French layout (skipped when the layout
  // data is not installed) and connects `x11` to it, for the key strokes.
  void use_french_layout(DisplayHandle& x11) {
    const bool have_layout = std::system("command -v setxkbmap >/dev/null") == 0 &&
                             std::filesystem::exists("/usr/share/X11/xkb/symbols/fr");
    if (!have_layout) {
      if (test::running_in_ci()) FAIL() << "setxkbmap or the XKB layout data missing under CI";
      GTEST_SKIP() << "setxkbmap or the XKB layout data not installed";
    }
    // The test's Xvfb runs with -noreset, so the layout stays when setxkbmap
    // disconnects (a server that resets would go back to its default layout).
    ASSERT_EQ(std::system("setxkbmap -layout fr"), 0);
    x11.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(x11);
    ASSERT_EQ(XkbKeycodeToKeysym(x11.get(), kDigit1, 0, 0), static_cast<KeySym>(XK_ampersand))
        << "the X server did not take the French layout";
  }
};

TEST_F(FrenchHostLayout, TypesABasicLineByTheKeysLegends) {
  CORVINA_REQUIRE_XVFB(display);
  DisplayHandle x11;  // closed before the display stops
  use_french_layout(x11);
  if (HasFatalFailure() || IsSkipped()) return;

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

// xdotool, like on-screen keyboards and remote desktops, sends Shift down
// with its key and up with the key's release, and the next key at once
// after: at 40 ms a key, one character's release and the next one's press
// share a frame's batch of events. The lines put keys that Shift would
// change ("-", "=", ":", ";", '"', a small letter) right after shifted keys,
// and after "_", the 8 key alone, which the CPC types with its own Shift.
TEST_F(FrenchHostLayout, ShiftChordsOfATypingToolTypeWhatTheyShow) {
  CORVINA_REQUIRE_XVFB(display);
  DisplayHandle x11;  // closed before the display stops
  use_french_layout(x11);
  if (HasFatalFailure() || IsSkipped()) return;

  const std::string lines = "10 print 8-3\n20 FOR I=1 TO 5:PRINT I;:NEXT\n30 PRINT\"a_b\"\nrun\n";
  // A Return first, typed as a person types it: the firmware drops the keys
  // of the first frames after Ready, and the cursor one line lower shows
  // that they are past.
  const test::ReferenceFrames ready = test::reference_frames(os_, amsdos_, nullptr, 0, std::nullopt, 60, 120);
  const test::ReferenceFrames returned = typed_slowly(os_, amsdos_, "\n", 150, 210);
  const test::ReferenceFrames ran = typed_slowly(os_, amsdos_, "\n" + lines, 150, 210);
  ASSERT_EQ(returned.hashes.size(), 1u);
  ASSERT_EQ(ran.hashes.size(), 1u);
  const auto font = test::find_rom_font(test::read_file_bytes(os_));
  ASSERT_TRUE(font.has_value());
  const std::string screen = test::screen_text_block(ran.machine, *font);
  ASSERT_NE(screen.find(lines + " 5\n 1  2  3  4  5 a_b\nReady"), std::string::npos) << screen;

  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  test::expect_window_shows(x, *main, ready, 120s, "Ready");
  stroke(x11.get(), *main, {kReturn});
  test::expect_window_shows(x, *main, returned, 120s, "Ready and an empty line");

  XSetInputFocus(x11.get(), *main, RevertToParent, CurrentTime);
  XSync(x11.get(), False);
  // SDL reports no key for a line break that xdotool types: each line ends
  // with the Return key instead.
  std::string command = "true";
  for (size_t start = 0, end = 0; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    command += " && xdotool type --delay 40 '" + lines.substr(start, end - start) + "' && xdotool key Return";
  }
  ASSERT_EQ(std::system(command.c_str()), 0);
  test::expect_window_shows(x, *main, ran, 120s, "the typed lines and what they print");
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace french_host_layout_test
}  // namespace corvina
