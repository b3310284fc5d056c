// The main loop on a 1920 x 1200 Xvfb screen (no window manager), with
// Vulkan validation on and an injected clock: windows the program opens or
// resizes stay on the screen, a zoom level that does not fit gives way and
// says so, and a main window wider than the GPU can draw into issues no
// invalid GPU command. Window geometry is read from the X server itself.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "corvina/app/main_loop.h"
#include "gpu/gpu_instance.h"
#include "support/rom_machine.h"
#include "support/scoped_env.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
// Named, not anonymous: the test files of this folder are compiled together.
namespace screen_fit_test {

const Instant START = Instant{} + std::chrono::hours(5);

SDL_Window* window_titled(const std::string& title) {
  for (uint32_t id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window != nullptr && title == SDL_GetWindowTitle(window)) return window;
  }
  return nullptr;
}

SDL_Event key_down(SDL_Window* window, SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = SDL_GetWindowID(window);
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  return event;
}

SDL_Event window_event(SDL_Window* window, SDL_WindowEventID what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(window);
  event.window.event = static_cast<uint8_t>(what);
  return event;
}

struct XGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
};

// The X server's view of SDL's windows, through a connection of its own.
class XView {
 public:
  XView() : display_(XOpenDisplay(nullptr)) {}
  XView(const XView&) = delete;
  XView& operator=(const XView&) = delete;
  ~XView() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  static ::Window x_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
  }
  // Without a window manager the windows are children of the root window,
  // so their position is their place on the screen.
  XGeometry geometry(SDL_Window* window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, x_window(window), &attributes) == 0) return {};
    return XGeometry{attributes.x, attributes.y, attributes.width, attributes.height,
                     attributes.map_state == IsViewable};
  }
  void resize(SDL_Window* window, unsigned width, unsigned height) {
    XResizeWindow(display_, x_window(window), width, height);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

bool on_screen(const XGeometry& g) {
  return g.viewable && g.x >= 0 && g.y >= 0 && g.x + g.width <= 1920 && g.y + g.height <= 1200;
}

// Each step acts once and then waits, frame by frame, until the state it
// asked for shows (or a frame limit ends the run as failed).
struct Step {
  const char* what;
  std::function<void(std::deque<SDL_Event>&)> act;
  std::function<bool(const AppState&)> reached;
};

TEST(ScreenFit, WindowsStayOnTheScreenAndHugeWindowsIssueNoInvalidGpuCommands) {
  CORVINA_REQUIRE_XVFB(display);  // 1920 x 1200
  CORVINA_REQUIRE_TESTDATA(os, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos, "roms/amsdos.rom");
  test::ScopedEnv validation(VULKAN_VALIDATION_ENV, "1");
  Result<Machine> built = test::build_rom_machine(os, amsdos);
  ASSERT_TRUE(built.ok());
  XView x;
  ASSERT_TRUE(x.ok());

  SDL_Window* main = nullptr;
  SDL_Window* status = nullptr;
  std::optional<std::string> message_after_f3;
  ZoomLevel zoom_after_f3 = ZoomLevel::X1;
  XGeometry main_after_f3;
  XGeometry status_shown;
  int frames_at_huge_size = 0;
  std::vector<std::string> validation_lines;
  int huge_window_lines = 0;

  const std::vector<Step> steps = {
      {"the machine running", [](std::deque<SDL_Event>&) {},
       [](const AppState& state) { return state.machine.total_tstates > 0; }},
      {"F3: x3 does not fit, x2 does",
       [&](std::deque<SDL_Event>& events) { events.push_back(key_down(main, SDLK_F3)); },
       [&](const AppState& state) {
         main_after_f3 = x.geometry(main);
         if (main_after_f3.width != 1600 || main_after_f3.height != 1200) return false;
         message_after_f3 = state.osd ? std::optional<std::string>(state.osd->text) : std::nullopt;
         zoom_after_f3 = state.zoom;
         return true;
       }},
      {"F12: the 900 x 1250 status window shown on 1200 rows",
       [&](std::deque<SDL_Event>& events) { events.push_back(key_down(main, SDLK_F12)); },
       [&](const AppState& state) {
         status_shown = x.geometry(status);
         return state.status_window_shown && status_shown.viewable && status_shown.height <= 1200;
       }},
      {"F5 and a main window of 17000 x 300",
       [&](std::deque<SDL_Event>& events) {
         events.push_back(key_down(main, SDLK_F5));
         x.resize(main, 17000, 300);
       },
       [&](const AppState&) {
         const XGeometry g = x.geometry(main);
         return g.width == 17000 && g.height == 300;
       }},
      {"frames drawn (or skipped) at 17000 x 300",
       [&](std::deque<SDL_Event>& events) { events.push_back(window_event(main, SDL_WINDOWEVENT_SIZE_CHANGED)); },
       [&](const AppState&) { return ++frames_at_huge_size >= 10; }},
      {"back to 800 x 600",
       [&](std::deque<SDL_Event>& events) {
         x.resize(main, 800, 600);
         events.push_back(window_event(main, SDL_WINDOWEVENT_SIZE_CHANGED));
       },
       [&](const AppState&) {
         const XGeometry g = x.geometry(main);
         return g.width == 800 && g.height == 600;
       }},
  };

  size_t step = 0;
  bool acted = false;
  int frames = 0;
  bool closing = false;
  constexpr int FRAME_LIMIT = 500;  // the steps take about 20 frames
  std::deque<SDL_Event> pending;
  Instant now = START;
  MainLoopSeams seams;
  seams.now = [&] { return now; };
  seams.sleep_until = [&](Instant until) { now = until; };
  seams.poll_event = [&](SDL_Event& event) {
    if (pending.empty()) {
      // Real events (from Xvfb) are taken and dropped: the run is only what
      // the steps say.
      SDL_Event real;
      while (SDL_PollEvent(&real) != 0) {
      }
      if (main == nullptr) {
        main = window_titled("Corvina - 2.1.0");
        status = window_titled("Amstrad CPC 6128 - Machine Status");
      }
      if (!acted && step < steps.size()) {
        steps[step].act(pending);
        acted = true;
      }
      if (!closing && (step == steps.size() || frames >= FRAME_LIMIT)) {
        pending.push_back(window_event(main, SDL_WINDOWEVENT_CLOSE));
        closing = true;
      }
      if (pending.empty()) return false;
    }
    event = pending.front();
    pending.pop_front();
    return true;
  };
  seams.after_frame = [&](const AppState& state) {
    ++frames;
    validation_lines.clear();
    huge_window_lines = 0;
    for (const std::string& line : state.console_history) {
      if (line.rfind(VULKAN_VALIDATION_LOG_PREFIX, 0) == 0) validation_lines.push_back(line);
      if (line.rfind("Can't draw into a window of 17000 x 300 pixels", 0) == 0) ++huge_window_lines;
    }
    if (acted && step < steps.size() && steps[step].reached(state)) {
      ++step;
      acted = false;
    }
  };
  (void)take_log_messages();
  const Result<void> result = run_main_loop_with(std::move(built).value(), std::nullopt, false, seams);
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(step, steps.size()) << "never reached: " << steps[std::min(step, steps.size() - 1)].what;

  // x3 (2400 x 1800) gives way to x2, centred, whole on the screen.
  EXPECT_EQ(zoom_after_f3, ZoomLevel::X2);
  EXPECT_EQ(main_after_f3.x, 160);
  EXPECT_EQ(main_after_f3.y, 0);
  EXPECT_EQ(message_after_f3, "x3 (2400 x 1800) does not fit on this screen: using x2 (1600 x 1200)");
  // The status window keeps its width, loses 50 rows and sits at the top.
  EXPECT_TRUE(on_screen(status_shown)) << status_shown.x << "," << status_shown.y << " " << status_shown.width
                                       << " x " << status_shown.height;
  EXPECT_EQ(status_shown.width, 900);
  EXPECT_EQ(status_shown.height, 1200);
  // X's surface takes only the window's size, which the GPU cannot draw:
  // frames skipped, said once, nothing invalid.
  EXPECT_EQ(huge_window_lines, 1);
  EXPECT_TRUE(validation_lines.empty()) << validation_lines.size() << " validation message(s), the first: "
                                        << validation_lines.front();
}

}  // namespace screen_fit_test
}  // namespace corvina
