#include "corvina/ui/ui_event_routing.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

constexpr UiWindowIds kIds{1, 2, 3};

SDL_Event key(uint32_t type, uint32_t window, SDL_Keycode sym = SDLK_a,
              SDL_Scancode code = SDL_SCANCODE_A) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = window;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = code;
  return event;
}

SDL_Event of_type(uint32_t type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

SDL_Event with_window(uint32_t type, uint32_t window) {
  SDL_Event event{};
  event.type = type;
  switch (type) {
    case SDL_TEXTINPUT:
      event.text.windowID = window;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      event.button.windowID = window;
      break;
    case SDL_MOUSEWHEEL:
      event.wheel.windowID = window;
      break;
    case SDL_MOUSEMOTION:
      event.motion.windowID = window;
      break;
    case SDL_WINDOWEVENT:
      event.window.windowID = window;
      break;
    default:
      break;
  }
  return event;
}

TEST(UiEventRouting, TargetsTable) {
  struct Case {
    const char* name;
    SDL_Event event;
    bool main_ui_active;
    UiEventTargets targets;
  };
  const Case cases[] = {
      {"key press in the console window", key(SDL_KEYDOWN, 3), false, {false, false, true}},
      {"key press in the status window", key(SDL_KEYDOWN, 2), true, {false, true, false}},
      {"key press in the main window, panel open", key(SDL_KEYDOWN, 1), true, {true, false, false}},
      {"key press in the main window, no panel", key(SDL_KEYDOWN, 1), false, {}},
      {"key release anywhere reaches every context", key(SDL_KEYUP, 3), false, {true, true, true}},
      {"key release from an unknown window too", key(SDL_KEYUP, 99), false, {true, true, true}},
      {"text in the console", with_window(SDL_TEXTINPUT, 3), false, {false, false, true}},
      {"text in the main window, panel open", with_window(SDL_TEXTINPUT, 1), true, {true, false, false}},
      {"click in the status window", with_window(SDL_MOUSEBUTTONDOWN, 2), true, {false, true, false}},
      {"button press in the console reaches only the console", with_window(SDL_MOUSEBUTTONDOWN, 3), true,
       {false, false, true}},
      {"button release anywhere reaches every context", with_window(SDL_MOUSEBUTTONUP, 3), false,
       {true, true, true}},
      {"wheel in the console", with_window(SDL_MOUSEWHEEL, 3), false, {false, false, true}},
      {"motion in the main window, no panel", with_window(SDL_MOUSEMOTION, 1), false, {}},
      {"window event of the console", with_window(SDL_WINDOWEVENT, 3), true, {false, false, true}},
      {"quit goes to no context", of_type(SDL_QUIT), true, {}},
      {"joystick goes to no context", of_type(SDL_JOYAXISMOTION), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui_event_targets(c.event, kIds, c.main_ui_active), c.targets);
  }
}

TEST(UiEventRouting, KeypadEnterReachesImGuiAsReturn) {
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    const SDL_Event original = key(type, 3, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
    const SDL_Event seen = ui_event_for_imgui(original);
    EXPECT_EQ(seen.key.keysym.sym, SDLK_RETURN);
    EXPECT_EQ(seen.key.keysym.scancode, SDL_SCANCODE_RETURN);
    EXPECT_EQ(seen.key.windowID, 3u);
    EXPECT_EQ(original.key.keysym.sym, SDLK_KP_ENTER);  // the program's copy unchanged
  }
  const SDL_Event other = ui_event_for_imgui(key(SDL_KEYDOWN, 3, SDLK_b, SDL_SCANCODE_B));
  EXPECT_EQ(other.key.keysym.sym, SDLK_b);
  EXPECT_EQ(other.key.keysym.scancode, SDL_SCANCODE_B);
}

TEST(UiEventRouting, ReleasesAreReaddressedToEachWindow) {
  const SDL_Event release = ui_event_for_window(key(SDL_KEYUP, 1, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), 3);
  EXPECT_EQ(release.key.windowID, 3u);
  EXPECT_EQ(release.key.keysym.scancode, SDL_SCANCODE_RETURN);
  // Presses keep the window they came from.
  EXPECT_EQ(ui_event_for_window(key(SDL_KEYDOWN, 1), 3).key.windowID, 1u);
  EXPECT_EQ(ui_event_for_window(with_window(SDL_MOUSEBUTTONUP, 1), 3).button.windowID, 3u);
  EXPECT_EQ(ui_event_for_window(with_window(SDL_MOUSEBUTTONDOWN, 1), 3).button.windowID, 1u);
}

TEST(UiKeyReleaseDelay, ATapInOneBatchReachesImGuiOverTwoFrames) {
  UiKeyReleaseDelay delay;
  EXPECT_TRUE(delay.take_held().empty());
  // Frame 1: Return pressed and released in the same batch.
  EXPECT_FALSE(delay.hold(key(SDL_KEYDOWN, 1, SDLK_RETURN, SDL_SCANCODE_RETURN)));
  EXPECT_TRUE(delay.hold(key(SDL_KEYUP, 1, SDLK_RETURN, SDL_SCANCODE_RETURN)));
  // A release of a key pressed in an earlier frame passes at once.
  EXPECT_FALSE(delay.hold(key(SDL_KEYUP, 1, SDLK_a, SDL_SCANCODE_A)));
  // Frame 2: the held release comes out once.
  const std::vector<SDL_Event> held = delay.take_held();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].type, SDL_KEYUP);
  EXPECT_EQ(held[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  EXPECT_TRUE(delay.take_held().empty());
  // A release in a later batch than its press is not held.
  EXPECT_FALSE(delay.hold(key(SDL_KEYUP, 1, SDLK_RETURN, SDL_SCANCODE_RETURN)));
}

}  // namespace
}  // namespace corvina
