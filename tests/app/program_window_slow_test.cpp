// The real program under Xvfb with the real ROMs in a private HOME: what the
// main window shows is compared pixel for pixel with what the core renders
// for the same machine run headless (the emulation is deterministic, so the
// window must show exactly one of the reference frames); the windows, their
// titles and icon, the function keys, and how the program ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/machine/autotype.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "core/media/disk_media.h"
#include "core/media/snapshot.h"
#include "program_harness.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";
constexpr const char* STATUS_TITLE = "Amstrad CPC 6128 - Machine Status";
constexpr const char* CONSOLE_TITLE = "Amstrad CPC 6128 - Console";

class ProgramWindow : public test::ProgramWithRomsTest {};

std::string signed_on_text(const Machine& machine, const std::filesystem::path& os) {
  const std::vector<uint8_t> rom = test::read_file_bytes(os);
  const std::optional<test::ScreenFont> font = test::find_rom_font(rom);
  return font ? test::screen_text_block(machine, *font) : std::string();
}

TEST_F(ProgramWindow, BootsToReadyAndTheWindowsAndKeysWork) {
  CORVINA_REQUIRE_XVFB(display);
  // BASIC is at its prompt by the 44th frame; the picture is still from then on.
  const test::ReferenceFrames ready = test::reference_frames(os_, amsdos_, nullptr, 0, std::nullopt, 60, 120);
  ASSERT_EQ(ready.hashes.size(), 1u);
  const std::string text = signed_on_text(ready.machine, os_);
  ASSERT_NE(text.find("Amstrad 128K Microcomputer  (f3)"), std::string::npos) << text;
  ASSERT_NE(text.find("Ready"), std::string::npos) << text;

  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  EXPECT_EQ(x.size(*main), (std::pair<int, int>{800, 600}));
  test::expect_window_shows(x, *main, ready, 120s, "Ready");

  // The two debugging windows exist from the start, hidden.
  const std::optional<unsigned long> status = x.find_window(STATUS_TITLE);
  const std::optional<unsigned long> console = x.find_window(CONSOLE_TITLE);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(console.has_value());
  EXPECT_FALSE(x.is_viewable(*status));
  EXPECT_FALSE(x.is_viewable(*console));
  EXPECT_EQ(x.size(*status), (std::pair<int, int>{900, 1250}));
  EXPECT_EQ(x.size(*console), (std::pair<int, int>{900, 700}));
  for (const unsigned long window : {*main, *status, *console}) {
    EXPECT_EQ(x.icon_size(window), (std::pair<long, long>{256, 256})) << x.title(window);
  }

  // F2: x2; F4: fullscreen asked of the window manager; F4 again: x1, not x2.
  x.watch_root_requests();
  x.press_key(*main, "F2");
  EXPECT_TRUE(x.wait_until([&] { return x.size(*main) == std::pair<int, int>{1600, 1200}; }, 30s));
  x.press_key(*main, "F4");
  std::vector<long> requests;
  EXPECT_TRUE(x.wait_until([&] { return !(requests = x.fullscreen_requests(*main)).empty(); }, 30s));
  EXPECT_EQ(requests, std::vector<long>{1});
  x.press_key(*main, "F4");
  EXPECT_TRUE(x.wait_until([&] { return x.size(*main) == std::pair<int, int>{800, 600}; }, 30s));
  EXPECT_EQ(x.fullscreen_requests(*main), std::vector<long>{0});
  // The picture is unchanged by the round trip.
  test::expect_window_shows(x, *main, ready, 120s, "Ready after the zoom keys");

  // F12 and F11 in the main window show the status and console windows.
  x.press_key(*main, "F12");
  EXPECT_TRUE(x.wait_until([&] { return x.is_viewable(*status); }, 30s));
  x.press_key(*main, "F11");
  EXPECT_TRUE(x.wait_until([&] { return x.is_viewable(*console); }, 30s));
  // F11 in the status window does nothing; F12 there hides it.
  x.press_key(*status, "F11");
  x.press_key(*status, "F12");
  EXPECT_TRUE(x.wait_until([&] { return !x.is_viewable(*status); }, 30s));
  EXPECT_TRUE(x.is_viewable(*console));
  // Closing the console only hides it; closing the main window ends the program.
  x.request_close(*console);
  EXPECT_TRUE(x.wait_until([&] { return !x.is_viewable(*console); }, 30s));
  x.request_close(*main);
  EXPECT_EQ(program.wait_exit(30s), 0) << program.error_output();
  EXPECT_EQ(program.error_output(), "");
}

TEST_F(ProgramWindow, TypesTheAutocmdTextAndEndsOnSigterm) {
  CORVINA_REQUIRE_XVFB(display);
  // The typing starts after 3 s (150 frames) and takes 1 s; then a still
  // picture. (The AZERTY typing table has no "*", so 6*7 would be typed as 67.)
  const test::ReferenceFrames typed =
      test::reference_frames(os_, amsdos_, nullptr, 0, parse_autotype_text("print 50-8\n"), 300, 340);
  ASSERT_EQ(typed.hashes.size(), 1u);
  const std::string text = signed_on_text(typed.machine, os_);
  ASSERT_NE(text.find(" 42"), std::string::npos) << text;

  test::ProgramProcess program({"--autocmd", "print 50-8"});
  test::XSession x;
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  test::expect_window_shows(x, *main, typed, 120s, "print 50-8");
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

TEST_F(ProgramWindow, ShowsTheSnapshotsTitleScreen) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_TESTDATA(snapshot, "media/cpcrogue.sna");
  const auto load = [&](Machine& machine) { ASSERT_TRUE(read_snapshot_file(machine, snapshot).ok()); };
  // The title is up after 4 s and cycles its colours.
  const test::ReferenceFrames title = test::reference_frames(os_, amsdos_, load, 0, std::nullopt, 250, 1000);
  EXPECT_NE(signed_on_text(title.machine, os_).find("PRESS ENTER TO START"), std::string::npos);

  test::ProgramProcess program({"--snapshot", snapshot.string()});
  test::XSession x;
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  test::expect_window_shows(x, *main, title, 120s, "cpcrogue.sna");
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

TEST_F(ProgramWindow, RunsTheGameFromTheDisk) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  const auto insert = [&](Machine& machine) { ASSERT_TRUE(insert_disk_a(machine, disk.string()).ok()); };
  const test::ReferenceFrames title =
      test::reference_frames(os_, amsdos_, insert, 0, parse_autotype_text("run\"cpcrogue\n"), 600, 1100);
  EXPECT_NE(signed_on_text(title.machine, os_).find("PRESS ENTER TO START"), std::string::npos);

  test::ProgramProcess program({"--disk", disk.string(), "--autocmd", "run\"cpcrogue"});
  test::XSession x;
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  test::expect_window_shows(x, *main, title, 300s, "run\"cpcrogue");
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

// Without ROMs the program still runs (the configuration panel offers the
// installer) and ends normally.
TEST(ProgramWithoutRoms, RunsAndEndsNormally) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  CORVINA_REQUIRE_XVFB(display);
  test::TempHome home(true);
  test::ProgramProcess program({});
  test::XSession x;
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  // Running: the configuration panel is drawn over the (one-coloured)
  // picture of a machine without ROMs.
  EXPECT_TRUE(x.wait_until(
      [&] {
        const test::WindowPicture picture = x.picture(*main);
        for (size_t i = 3; i + 2 < picture.rgb.size(); i += 3) {
          if (!std::equal(picture.rgb.begin() + static_cast<std::ptrdiff_t>(i),
                          picture.rgb.begin() + static_cast<std::ptrdiff_t>(i) + 3, picture.rgb.begin())) {
            return true;
          }
        }
        return false;
      },
      60s));
  EXPECT_EQ(program.stop(SIGTERM), 0);
  EXPECT_EQ(program.error_output(), "");
}

// Without a Vulkan driver the set-up fails: the error line, status 1.
TEST(ProgramWithoutVulkan, EndsWithTheErrorLine) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  CORVINA_REQUIRE_XVFB(display);
  test::TempHome home(true);
  const char* old = std::getenv("VK_ICD_FILENAMES");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("VK_ICD_FILENAMES", (home.home() / "no-driver.json").c_str(), 1);
  test::ProgramProcess program({});
  if (saved) {
    setenv("VK_ICD_FILENAMES", saved->c_str(), 1);
  } else {
    unsetenv("VK_ICD_FILENAMES");
  }
  EXPECT_EQ(program.wait_exit(60s), 1);
  const std::string errors = program.error_output();
  EXPECT_EQ(errors.rfind("Error: \"", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  test::XSession x;
  EXPECT_FALSE(x.find_window(MAIN_TITLE).has_value());
}

// A SIGTERM during start-up, before any window exists, still ends the
// program normally. The signal is made pending before the program's first
// instruction (blocked and raised in the child before exec; both survive
// exec), so it is there at every point of the start-up however slow the
// machine is: the program must not unblock it before SDL's handler that
// turns it into a quit event exists.
TEST_F(ProgramWindow, SigtermDuringStartUpEndsNormally) {
  CORVINA_REQUIRE_XVFB(display);
  test::ChildOptions options;
  sigaddset(&options.blocked, SIGTERM);
  options.pending = {SIGTERM};
  test::ProgramProcess program({}, options);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.wait_exit(60s), 0) << program.error_output();
}

TEST_F(ProgramWindow, DiagnosticModeNamesItselfInTheTitle) {
  CORVINA_REQUIRE_XVFB(display);
  test::ProgramProcess program({"--diag"});
  test::XSession x;
  EXPECT_TRUE(x.wait_for_window("Corvina - 2.1.0 - Diag ROM", 60s).has_value()) << program.error_output();
  EXPECT_EQ(program.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace corvina
