// The main loop itself with an injected clock, sleep and event source (real
// windows and GPU under Xvfb): the pacing follows the emulated time exactly,
// the first frame is late, the speed figures, function keys and window
// events as the loop handles them, and the end of the loop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/applog.h"
#include "corvina/app/main_loop.h"
#include "support/rom_machine.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

const Instant START = Instant{} + std::chrono::hours(5);

uint32_t window_id_titled(const std::string& title) {
  for (uint32_t id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window != nullptr && title == SDL_GetWindowTitle(window)) return id;
  }
  return 0;
}

SDL_Event key_down(uint32_t window, SDL_Keycode key, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = window;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  return event;
}

SDL_Event window_event(uint32_t window, SDL_WindowEventID what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = static_cast<uint8_t>(what);
  return event;
}

// What the loop looked like at the end of one frame.
struct FrameRecord {
  uint64_t total_tstates = 0;
  Instant deadline;
  bool slept = false;
  float speed_percent = 0;
  uint32_t late_frames = 0;
  bool status_shown = false;
  bool console_shown = false;
  bool config_open = false;
  bool quick_open = false;
  std::optional<std::string> osd;
  std::string last_history_line;
};

TEST(MainLoop, PacesByEmulatedTimeAndHandlesKeysAndWindowEvents) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_TESTDATA(os, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(os, amsdos);
  ASSERT_TRUE(built.ok());

  Instant now = START;
  bool slept = false;
  std::vector<FrameRecord> frames;
  // Events to hand out at the start of a given frame (by index).
  std::map<size_t, std::vector<std::function<SDL_Event()>>> script;
  std::deque<SDL_Event> pending;
  uint32_t main_id = 0;
  uint32_t status_id = 0;
  const auto main_key = [&](SDL_Keycode key, bool repeat = false) {
    return [&, key, repeat] { return key_down(main_id, key, repeat); };
  };
  script[3] = {main_key(SDLK_F12), main_key(SDLK_F6), main_key(SDLK_F6, true)};
  script[4] = {main_key(SDLK_F10), main_key(SDLK_F5)};
  script[5] = {[&] { return key_down(status_id, SDLK_F11); }};  // nothing in the status window
  script[6] = {[&] { return window_event(status_id, SDL_WINDOWEVENT_CLOSE); }};
  script[60] = {[&] { return window_event(main_id, SDL_WINDOWEVENT_CLOSE); }};

  MainLoopSeams seams;
  seams.now = [&] { return now; };
  seams.sleep_until = [&](Instant until) {
    EXPECT_GE(until, now);
    now = until;
    slept = true;
  };
  seams.poll_event = [&](SDL_Event& event) {
    if (pending.empty()) {
      // Real events (from Xvfb) are taken and dropped, so the run is only
      // what the script says.
      SDL_Event real;
      while (SDL_PollEvent(&real) != 0) {
      }
      if (main_id == 0) {
        main_id = window_id_titled("Corvina - 2.1.0");
        status_id = window_id_titled("Amstrad CPC 6128 - Machine Status");
      }
      const auto due = script.find(frames.size());
      if (due == script.end()) return false;
      for (const auto& make : due->second) pending.push_back(make());
      script.erase(due);
    }
    event = pending.front();
    pending.pop_front();
    return true;
  };
  seams.after_frame = [&](const AppState& state) {
    frames.push_back(FrameRecord{state.machine.total_tstates, state.frame_deadline, slept,
                                 state.machine.speed_percent, state.machine.late_frames, state.status_window_shown,
                                 state.console_window_shown, state.config_panel_open, state.quick_command_open,
                                 state.osd ? std::optional<std::string>(state.osd->text) : std::nullopt,
                                 state.console_history.empty() ? "" : state.console_history.back()});
    slept = false;
  };
  (void)take_log_messages();
  const Result<void> result = run_main_loop_with(std::move(built).value(), std::nullopt, false, seams);
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_NE(main_id, 0u);

  // The main window's close ends the loop after that frame.
  ASSERT_EQ(frames.size(), 61u);

  // The first frame is late (the deadline starts at the loop's start); from
  // then on the clock only moves by sleeping to each deadline, which
  // advances by exactly each frame's emulated time.
  EXPECT_FALSE(frames[0].slept);
  uint64_t tstates_before = 0;
  Instant expected_deadline = START;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const uint64_t tstates = frames[i].total_tstates - tstates_before;
    tstates_before = frames[i].total_tstates;
    EXPECT_GT(tstates, 0u);
    EXPECT_LE(tstates, 159'744u);
    if (i > 0) {
      EXPECT_TRUE(frames[i].slept);
    }
    expected_deadline += std::chrono::nanoseconds(250 * static_cast<int64_t>(tstates));
    EXPECT_EQ(frames[i].deadline, expected_deadline);
  }
  // Once a second of (fake) time has passed, the speed and the one late
  // frame of that second are reported. The statistics of frame k run at the
  // time its pacing slept to, the deadline set by frame k - 2, and count the
  // T-states of frames 0 to k.
  const auto reported =
      std::find_if(frames.begin(), frames.end(), [](const FrameRecord& f) { return f.late_frames == 1; });
  ASSERT_NE(reported, frames.end());
  const size_t k = static_cast<size_t>(reported - frames.begin());
  ASSERT_GE(k, 2u);
  const double emulated = static_cast<double>(frames[k].total_tstates) * 250e-9;
  const double real = std::chrono::duration<double>(frames[k - 2].deadline - START).count();
  EXPECT_GE(real, 1.0);
  EXPECT_NEAR(reported->speed_percent, emulated * 100.0 / real, 0.01);
  EXPECT_NEAR(reported->speed_percent, 100.0, 5.0);

  // F12 shows the status window; F6 opens the panel, its repeat does not close it.
  EXPECT_TRUE(frames[3].status_shown);
  EXPECT_TRUE(frames[3].config_open);
  EXPECT_TRUE(frames[4].quick_open);
  EXPECT_EQ(frames[4].osd, "CRT shader enabled");
  EXPECT_FALSE(frames[5].console_shown);  // F11 in the status window
  EXPECT_FALSE(frames[6].status_shown);   // closed: hidden
  EXPECT_EQ(frames[4].last_history_line, "CRT shader enabled");  // the log, in the console
}

}  // namespace
}  // namespace corvina
