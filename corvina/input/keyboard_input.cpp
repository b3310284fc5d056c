/*
 * Turns SDL key events into changes of the CPC keyboard matrix. handle_key_event drops presses
 * from other windows or while keys are withheld, apply_key_event drops unidentified keys and reads
 * Shift, and apply_host_key tries the scancode layout map before the keycode map.
 */
#include "corvina/input/keyboard_input.h"

#include "core/chips/keyboard.h"
#include "core/machine/machine.h"
#include "corvina/input/key_map.h"

namespace corvina {

void apply_host_key(Machine& machine, int32_t keycode, int32_t scancode, bool shift, bool pressed) {
  // The scancode comes first: the layout keys must not go through the
  // keycode map whatever symbol the host layout gives them.
  const LayoutKey layout_key = map_layout_scancode(scancode, host_layout_is_french());
  // Returning here keeps a layout key from also setting a second matrix key: the 8 key's scancode
  // is a layout key, while its keycode SDLK_8 is also in the keycode map.
  if (layout_key != NO_LAYOUT_KEY) {
    set_layout_key(machine.psg, layout_key, pressed, shift);
    return;
  }
  const HostKey host_key = map_host_keycode(keycode);
  if (host_key != NO_HOST_KEY) set_host_key(machine.psg, host_key, pressed);
}

void apply_key_event(Machine& machine, const SDL_KeyboardEvent& key) {
  if (key.type != SDL_KEYDOWN && key.type != SDL_KEYUP) return;
  if (key.keysym.sym == SDLK_UNKNOWN || key.keysym.scancode == SDL_SCANCODE_UNKNOWN) return;
  // KMOD_SHIFT covers both left and right Shift, so either one counts.
  const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  apply_host_key(machine, key.keysym.sym, key.keysym.scancode, shift, key.type == SDL_KEYDOWN);
}

void handle_key_event(Machine& machine, const SDL_Event& event, const KeyRouting& routing) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
  const bool pressed = event.type == SDL_KEYDOWN;
  if (pressed && (event.key.windowID != routing.main_window_id || routing.keys_withheld)) return;
  apply_key_event(machine, event.key);
}

}  // namespace corvina
