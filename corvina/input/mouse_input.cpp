/*
 * Feeds SDL mouse events into the machine's MouseState under a capture flag that the caller keeps.
 * While the pointer is not captured, only a left click that qualifies does anything, turning
 * relative mode on. While it is captured, motion adds up into dx/dy and the left and right buttons
 * set bits. A middle press, an open panel or a disabled interface ends the capture through
 * release_mouse_capture, which also clears the buttons. MouseState is read and written here only
 * inside machine.mouse.with.
 */
#include "corvina/input/mouse_input.h"

#include <SDL2/SDL_mouse.h>

#include <limits>

#include "core/machine/machine.h"

namespace corvina {

namespace {

// These are the bits in MouseState::buttons; any button other than left, right or middle is
// ignored.
constexpr uint8_t LEFT_BUTTON_BIT = 0x01;
constexpr uint8_t RIGHT_BUTTON_BIT = 0x02;

bool mouse_enabled(Machine& machine) {
  return machine.mouse.with([](const MouseState& mouse) { return mouse.enabled != 0; });
}

void on_button(bool& mouse_captured, Machine& machine, const SDL_MouseButtonEvent& button, bool pressed,
               const MouseRouting& routing) {
  if (!mouse_captured) {
    // The click that captures the pointer is the host's, not the CPC's.
    if (pressed && button.button == SDL_BUTTON_LEFT && !routing.panel_open && mouse_enabled(machine)) {
      routing.set_relative_mode(true);
      mouse_captured = true;
    }
    return;
  }
  // The middle button acts only on press; its release arrives after capture has ended, so it takes
  // the uncaptured branch and does nothing.
  if (button.button == SDL_BUTTON_MIDDLE) {
    if (pressed) release_mouse_capture(mouse_captured, machine, routing.set_relative_mode);
    return;
  }
  uint8_t bit = 0;
  if (button.button == SDL_BUTTON_LEFT) bit = LEFT_BUTTON_BIT;
  if (button.button == SDL_BUTTON_RIGHT) bit = RIGHT_BUTTON_BIT;
  if (bit == 0) return;
  machine.mouse.with([&](MouseState& mouse) {
    // The casts bring the int that the bit operations promote to back to uint8_t; all other bits
    // are left as they were.
    mouse.buttons = pressed ? static_cast<uint8_t>(mouse.buttons | bit) : static_cast<uint8_t>(mouse.buttons & ~bit);
  });
}

}  // namespace

RelativeMouseModeSetter sdl_relative_mouse_mode() {
  // An error (no mouse, no video) leaves the pointer as it was; the capture
  // state still follows the clicks, which is all the CPC sees.
  return [](bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); };
}

int32_t saturating_add(int32_t a, int32_t b) {
  // Widening to 64 bits keeps the sum exact, so INT32_MAX + 5 compares above the limit and gives
  // INT32_MAX instead of wrapping to a negative number.
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

void release_mouse_capture(bool& mouse_captured, Machine& machine, const RelativeMouseModeSetter& set_relative_mode) {
  if (!mouse_captured) return;
  set_relative_mode(false);
  mouse_captured = false;
  machine.mouse.with([](MouseState& mouse) { mouse.buttons = 0; });
}

void mouse_capture_upkeep(bool& mouse_captured, Machine& machine, bool panel_open,
                          const RelativeMouseModeSetter& set_relative_mode) {
  if (mouse_captured && (panel_open || !mouse_enabled(machine))) {
    release_mouse_capture(mouse_captured, machine, set_relative_mode);
  }
}

void handle_mouse_event(bool& mouse_captured, Machine& machine, const SDL_Event& event, const MouseRouting& routing) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.windowID != routing.main_window_id || !mouse_captured) return;
      machine.mouse.with([&](MouseState& mouse) {
        // Motion can still pass the capture check after the interface is switched off, until
        // mouse_capture_upkeep runs; it is dropped here.
        if (mouse.enabled == 0) return;
        mouse.dx = saturating_add(mouse.dx, event.motion.xrel);
        mouse.dy = saturating_add(mouse.dy, event.motion.yrel);
      });
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.windowID != routing.main_window_id) return;
      on_button(mouse_captured, machine, event.button, event.type == SDL_MOUSEBUTTONDOWN, routing);
      return;
    default:
      return;
  }
}

}  // namespace corvina
