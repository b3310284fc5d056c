#include "corvina/input/key_map.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

namespace corvina {

HostKey map_host_keycode(int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<HostKey>(keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<HostKey>(26 + keycode - SDLK_0);
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return static_cast<HostKey>(64 + keycode - SDLK_KP_1);
  switch (keycode) {
    // The French host's "!" key (right of ":"); on the CPC "!" is the 8 key.
    case SDLK_EXCLAIM: return 34;
    // The French host's "*" key (left of Return); the CPC key is the "*" key
    // that keypad multiply also drives.
    case SDLK_ASTERISK: return 75;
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
    case SDLK_MINUS: return 53;
    case SDLK_EQUALS: return 54;
    case SDLK_PLUS: return 55;
    case SDLK_COLON: return 56;
    case SDLK_SLASH: return 57;
    case SDLK_PERCENT: return 58;
    case SDLK_COMMA: return 59;
    case SDLK_PERIOD: return 60;
    case SDLK_SEMICOLON: return 61;
    case SDLK_RIGHTPAREN: return 62;
    case SDLK_KP_0: return 63;
    case SDLK_KP_ENTER: return 73;
    case SDLK_KP_PERIOD: return 74;
    case SDLK_KP_MULTIPLY: return 75;
    case SDLK_KP_DIVIDE: return 76;
    case SDLK_KP_EQUALS: return 77;
    case SDLK_KP_PLUS: return 78;
    case SDLK_KP_MINUS: return 79;
    default: return NO_HOST_KEY;
  }
}

LayoutKey map_layout_scancode(int32_t scancode, bool french_host) {
  switch (scancode) {
    case SDL_SCANCODE_6: return french_host ? 6 : NO_LAYOUT_KEY;
    case SDL_SCANCODE_APOSTROPHE: return 0;
    case SDL_SCANCODE_LEFTBRACKET: return 1;
    case SDL_SCANCODE_GRAVE: return 2;
    case SDL_SCANCODE_RIGHTBRACKET: return 3;
    case SDL_SCANCODE_NONUSBACKSLASH: return 4;
    case SDL_SCANCODE_8: return 5;
    default: return NO_LAYOUT_KEY;
  }
}

bool host_layout_is_french() {
  // The keys right of the 0 key tell the French layout from the other AZERTY
  // ones: the Belgian layout has ")" too, but "-" where French has "=", and
  // its 6 key gives a symbol the CPC does not have.
  return SDL_GetKeyFromScancode(SDL_SCANCODE_MINUS) == SDLK_RIGHTPAREN &&
         SDL_GetKeyFromScancode(SDL_SCANCODE_EQUALS) == SDLK_EQUALS;
}

}  // namespace corvina
