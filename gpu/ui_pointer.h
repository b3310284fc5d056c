// What one window's user-interface context knows of the mouse.
//
// ImGui 1.86's SDL back end reads the buttons from SDL_GetMouseState, which
// is the same for every window: with one context per window a click in any
// window was a click in all three (a click on the CPC picture took the
// keyboard focus from the console's input line, and a click on the console
// window pressed the virtual key lying under it in the main window). The
// back end also hands a context the pointer whenever its window has the
// keyboard focus, wherever the pointer is. So each context keeps its own
// buttons, from the press and release events routed to it, and sees the
// pointer only while its window has the mouse, or while one of its own
// buttons is held (a drag that left the window).
#pragma once

#include <SDL.h>

#include <cstdint>

struct ImGuiIO;

namespace corvina {

struct UiPointerButtons {
  uint8_t held = 0;     // bit n: ImGui mouse button n is down (0 left, 1 right, 2 middle)
  uint8_t pressed = 0;  // pressed since the last frame, so a click shorter than a frame still counts
};

// A press or release of this context's window (or a release offered to
// every context); other events change nothing.
void note_pointer_event(UiPointerButtons& buttons, const SDL_Event& event);

// Called after the back end's new frame and before ImGui's: the context's
// own buttons replace the global ones, and the pointer is hidden from the
// context unless its window has the mouse or it holds a button.
void apply_pointer_buttons(UiPointerButtons& buttons, ImGuiIO& io, bool window_has_mouse);

}  // namespace corvina
