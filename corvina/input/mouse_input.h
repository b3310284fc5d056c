// The host mouse as the CPC mouse interface (MouseState). The host pointer is
// captured (SDL relative mode) by a left click in the main window while the
// interface is enabled and no panel is open; the click that captures is not
// passed on. While captured, motion and the left and right buttons go to the
// CPC. A middle click gives the pointer back to the host.
//
// Whenever the capture ends — middle click, focus loss, a panel opening, the
// interface switched off — the CPC buttons are released too: a button held at
// that moment would otherwise stay pressed on the CPC, since its release goes
// to the host.
//
// The main loop owns the `mouse_captured` flag (its cursor rule reads it);
// these functions keep it.
#pragma once

#include <cstdint>
#include <functional>

#include <SDL2/SDL_events.h>

namespace corvina {

struct Machine;

// Turns the host's relative mouse mode on or off (SDL_SetRelativeMouseMode);
// a seam so the capture logic is checked without a display.
using RelativeMouseModeSetter = std::function<void(bool on)>;

RelativeMouseModeSetter sdl_relative_mouse_mode();

struct MouseRouting {
  uint32_t main_window_id = 0;
  bool panel_open = false;  // quick command bar, configuration window or virtual keyboard
  RelativeMouseModeSetter set_relative_mode = sdl_relative_mouse_mode();
};

// Mouse motion and button events of the main window; other events are
// ignored.
void handle_mouse_event(bool& mouse_captured, Machine& machine, const SDL_Event& event, const MouseRouting& routing);

// Gives the pointer back to the host and releases the CPC buttons; nothing
// when not captured. Also the main window's focus loss.
void release_mouse_capture(bool& mouse_captured, Machine& machine, const RelativeMouseModeSetter& set_relative_mode);

// Once a frame, after the emulation slice: ends the capture when a panel has
// opened or the CPC mouse interface has been switched off.
void mouse_capture_upkeep(bool& mouse_captured, Machine& machine, bool panel_open,
                          const RelativeMouseModeSetter& set_relative_mode);

// a + b, held at the i32 limits instead of wrapping.
int32_t saturating_add(int32_t a, int32_t b);

}  // namespace corvina
