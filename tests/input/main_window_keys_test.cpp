// Host input through the real main loop and its windows: a key pressed in the
// main window (a real X key event) reaches the CPC keyboard matrix, and its
// release still arrives when the console window has taken the focus in
// between; files dropped on the main window reach the drives and the screen.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/chips/fdc.h"
#include "core/chips/keyboard.h"
#include "core/machine/machine.h"
#include "corvina/app/app_state.h"
#include "corvina/app/app_windows.h"
#include "corvina/app/main_loop.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

int xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments + " 2>/dev/null").c_str()); }

// The X window id of the window with exactly this title, "" when none.
std::string x11_window(const std::string& title) {
  std::string id;
  FILE* pipe = ::popen(("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return id;
  char buffer[64];
  if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) id = buffer;
  ::pclose(pipe);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

bool matrix_pressed(const AppState& state, MatrixPosition position) {
  return (state.machine.psg.keyboard_matrix[position.row] & (1U << position.bit)) == 0;
}

// Runs frames until `done` or `frames` frames have passed (a generous bound:
// X events reach a starved program late).
bool run_frames_until(AppState& state, AppWindows& windows, const MainLoopSeams& seams,
                      const std::function<bool()>& done, int frames = 1500) {
  for (int frame = 0; frame < frames; ++frame) {
    run_loop_frame(state, windows, seams);
    if (done()) return true;
  }
  return false;
}

TEST(MainWindowKeys, XdotoolKeyReachesTheMatrixAndItsReleaseArrivesFromTheConsoleWindow) {
  if (std::system("command -v xdotool >/dev/null") != 0) CORVINA_SKIP_UNLESS_CI("xdotool not installed (Debian package xdotool)");
  CORVINA_REQUIRE_XVFB(display);
  test::TempHome home;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // the machine is silent here; no sound card is needed
  Result<std::unique_ptr<AppWindows>> created = create_app_windows(false);
  ASSERT_TRUE(created.ok()) << created.error().message;
  AppWindows& windows = *created.value();
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  const MainLoopSeams seams = real_main_loop_seams();
  const MatrixPosition key_a = HOST_KEY_MATRIX[0].positions[0];
  const MatrixPosition key_b = HOST_KEY_MATRIX[1].positions[0];

  std::string main_window;
  ASSERT_TRUE(run_frames_until(state, windows, seams,
                               [&] { return !(main_window = x11_window(main_window_title(false))).empty(); }));
  ASSERT_EQ(xdotool("windowfocus --sync " + main_window), 0);
  ASSERT_EQ(xdotool("keydown a"), 0);
  EXPECT_TRUE(run_frames_until(state, windows, seams, [&] { return matrix_pressed(state, key_a); }));

  SDL_ShowWindow(windows.console_window.get());
  state.console_window_shown = true;
  std::string console_window;
  ASSERT_TRUE(run_frames_until(state, windows, seams,
                               [&] { return !(console_window = x11_window(CONSOLE_WINDOW.title)).empty(); }));
  ASSERT_EQ(xdotool("windowfocus --sync " + console_window), 0);
  // A press in the console window is the console's, not the CPC's...
  ASSERT_EQ(xdotool("keydown b"), 0);
  ASSERT_EQ(xdotool("keyup a"), 0);
  // ...but the release of the key pressed in the main window reaches the CPC.
  EXPECT_TRUE(run_frames_until(state, windows, seams, [&] { return !matrix_pressed(state, key_a); }));
  EXPECT_FALSE(matrix_pressed(state, key_b));
  xdotool("keyup b");
}

TEST(MainWindowDrops, DroppedFilesGoThroughTheMainLoop) {
  CORVINA_REQUIRE_TESTDATA(disk, "media/empty.dsk");
  CORVINA_REQUIRE_XVFB(display);
  test::TempHome home;
  test::TempDir dir;
  const std::filesystem::path copy = dir.path() / "X.DSK";
  std::filesystem::copy_file(disk, copy);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  Result<std::unique_ptr<AppWindows>> created = create_app_windows(false);
  ASSERT_TRUE(created.ok()) << created.error().message;
  AppWindows& windows = *created.value();
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  const MainLoopSeams seams = real_main_loop_seams();

  const auto drop = [&](const std::string& path, uint32_t window) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.windowID = window;
    event.drop.file = SDL_strdup(path.c_str());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    run_loop_frame(state, windows, seams);
  };
  drop(copy.string(), windows.main_id);
  EXPECT_EQ(state.machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; }), copy.string());
  ASSERT_TRUE(state.osd);
  EXPECT_EQ(state.osd->text, "Disk inserted: " + copy.string());

  const std::string notes = (dir.path() / "notes.txt").string();
  drop(notes, windows.main_id);
  ASSERT_TRUE(state.osd);
  EXPECT_EQ(state.osd->text, "Unrecognized file type: " + notes);

  // The console window is not a drop target.
  state.osd.reset();
  drop((dir.path() / "other.dsk").string(), windows.console_id);
  EXPECT_FALSE(state.osd);
}

}  // namespace
}  // namespace corvina
