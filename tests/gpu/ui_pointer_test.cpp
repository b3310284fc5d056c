// Each window's user-interface context keeps its own mouse buttons and sees
// the pointer only while its window has it: the SDL back end's global mouse
// state is overridden after its new frame.
#include "gpu/ui_pointer.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>

namespace corvina {
namespace {

SDL_Event button(uint32_t type, uint8_t which) {
  SDL_Event event{};
  event.type = type;
  event.button.button = which;
  return event;
}

// The io as the back end leaves it when another window was clicked: the
// global button state down and the pointer given to this focused window.
ImGuiIO backend_io_with_global_click() {
  ImGuiIO io;
  io.MousePos = ImVec2(120, 80);
  io.MouseDown[0] = true;
  return io;
}

TEST(UiPointer, AClickInAnotherWindowIsNoClickHere) {
  UiPointerButtons buttons;
  ImGuiIO io = backend_io_with_global_click();
  apply_pointer_buttons(buttons, io, /*window_has_mouse=*/false);
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_EQ(io.MousePos.x, -FLT_MAX) << "the pointer is over another window";
  EXPECT_EQ(io.MousePos.y, -FLT_MAX);
}

TEST(UiPointer, OwnPressesAndReleasesOverFrames) {
  struct Step {
    const char* name;
    std::vector<SDL_Event> events;  // routed to this context before the frame
    bool has_mouse;
    bool left, right, middle;
    bool pointer_kept;
  };
  const Step steps[] = {
      {"pointer over the window, nothing pressed", {}, true, false, false, false, true},
      {"left pressed", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)}, true, true, false, false, true},
      {"still held, dragged out of the window", {}, false, true, false, false, true},
      {"released outside", {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)}, false, false, false, false, false},
      // Pressed and released within one frame: down for that frame, so
      // ImGui sees the click.
      {"a quick right click",
       {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT)},
       true, false, true, false, true},
      {"the frame after it", {}, true, false, false, false, true},
      {"middle, and an extra button ignored",
       {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)},
       true, false, false, true, true},
      // A release of a button this context never saw pressed changes nothing.
      {"stray release", {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)}, true, false, false, true, true},
      {"middle released", {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE)}, true, false, false, false, true},
  };
  UiPointerButtons buttons;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const SDL_Event& event : step.events) note_pointer_event(buttons, event);
    ImGuiIO io;
    io.MousePos = ImVec2(10, 20);
    // The back end's global state says every button is down; ours decides.
    for (bool& down : io.MouseDown) down = true;
    apply_pointer_buttons(buttons, io, step.has_mouse);
    EXPECT_EQ(io.MouseDown[0], step.left);
    EXPECT_EQ(io.MouseDown[1], step.right);
    EXPECT_EQ(io.MouseDown[2], step.middle);
    EXPECT_EQ(io.MousePos.x, step.pointer_kept ? 10.0f : -FLT_MAX);
  }
}

TEST(UiPointer, OtherEventsChangeNothing) {
  UiPointerButtons buttons;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.state = SDL_BUTTON_LMASK;
  note_pointer_event(buttons, motion);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  note_pointer_event(buttons, key);
  EXPECT_EQ(buttons.held, 0);
  EXPECT_EQ(buttons.pressed, 0);
}

}  // namespace
}  // namespace corvina
