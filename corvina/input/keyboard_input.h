// Host key presses and releases into the CPC keyboard matrix.
//
// A press reaches the CPC only from the main window and only while no text
// panel (quick command bar, configuration window) is taking the keyboard;
// a release always does, from any window, so a key held while a panel opens
// or while another window takes the focus never stays stuck on the CPC.
// Function keys and the console shortcut are taken out by the main loop
// before these handlers see the event.
#pragma once

#include <cstdint>

#include <SDL2/SDL_events.h>

namespace corvina {

struct Machine;

// Where the main loop stands when a key event arrives.
struct KeyRouting {
  uint32_t main_window_id = 0;
  bool keys_withheld = false;  // quick command bar or configuration window open
};

// One press or release as the matrix sees it: the layout key by scancode
// first, else the host key by keycode; keys with no CPC meaning do nothing.
void apply_host_key(Machine& machine, int32_t keycode, int32_t scancode, bool shift, bool pressed);

// An SDL key event already routed by the caller: SDL_KEYDOWN (repeats
// included) presses, SDL_KEYUP releases. An event without keycode or
// scancode (a key SDL cannot identify) is ignored.
void apply_key_event(Machine& machine, const SDL_KeyboardEvent& key);

// SDL_KEYDOWN and SDL_KEYUP routed as above; other events are ignored.
void handle_key_event(Machine& machine, const SDL_Event& event, const KeyRouting& routing);

}  // namespace corvina
