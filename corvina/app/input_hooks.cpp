#include "corvina/app/input_hooks.h"

#include "core/keyboard.h"

namespace corvina {
namespace {

// A minimal host keyboard until the full mapping (layout keys, keypad,
// punctuation, joystick) is wired in: letters, digits, cursor keys and the
// editing and modifier keys, by the host key indexes of core/keyboard.h.
HostKey minimal_host_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<HostKey>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<HostKey>(26 + (key - SDLK_0));
  switch (key) {
    case SDLK_UP: return 36;
    case SDLK_DOWN: return 37;
    case SDLK_LEFT: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_RETURN: return 40;
    case SDLK_BACKSPACE: return 41;
    case SDLK_DELETE: return 42;
    case SDLK_ESCAPE: return 43;
    case SDLK_TAB: return 44;
    case SDLK_SPACE: return 45;
    case SDLK_CAPSLOCK: return 46;
    case SDLK_LSHIFT: return 47;
    case SDLK_RSHIFT: return 48;
    case SDLK_LCTRL: return 49;
    case SDLK_RCTRL: return 50;
    case SDLK_LALT: return 51;
    case SDLK_RALT: return 52;
    default: return NO_HOST_KEY;
  }
}

}  // namespace

void handle_machine_key(AppState& state, const SDL_KeyboardEvent& key) {
  set_host_key(state.machine.psg, minimal_host_key(key.keysym.sym), key.type == SDL_KEYDOWN);
}

void handle_mouse_event(AppState& /*state*/, AppWindows& /*windows*/, const SDL_Event& /*event*/) {}

void handle_game_input_event(AppState& /*state*/, AppWindows& /*windows*/, const SDL_Event& /*event*/) {}

void handle_dropped_file(AppState& /*state*/, const SDL_DropEvent& drop) {
  // SDL hands the name over to us.
  SDL_free(drop.file);
}

void push_frame_audio(AppState& /*state*/, AppWindows& /*windows*/, const std::vector<float>& /*samples*/) {}

void audio_statistics_second(AppState& /*state*/, AppWindows& /*windows*/) {}

}  // namespace corvina
