// Host keys to the CPC keyboard's key indexes. Most keys are looked up by
// keycode (the symbol the host layout puts on the key), so a French host
// typing "a" reaches the CPC's "A" wherever the host has it. Six keys (seven
// on a French host) are looked up by scancode (the physical key) instead,
// because their symbol changes with the host layout and Shift; the core
// decides what they mean on the CPC from the host Shift state.
//
// How the two layouts come out, with the French firmware:
// - SDL gives a key the keycode of its unshifted symbol and passes Shift in
//   the modifiers, except on the digit row, whose keycodes are the digits on
//   every layout (SDL does that for AZERTY, whose digits need Shift).
// - The French CPC's digit keys, like a French PC's, give a symbol alone and
//   the digit with Shift. So a host digit key goes to the CPC key of that
//   digit and the CPC Shift follows the host's: on a French host both keys
//   agree (Shift+1 is "1", 1 alone "&"); on an English host the CPC's legends
//   win (1 alone types "&", as on the French CPC).
// - The French PC's 6 key ("-" alone) and 8 key ("_" alone) carry symbols
//   that the CPC has elsewhere, so they are layout keys; the 6 key only when
//   the host layout is French, since an English host's 6 keeps the CPC's 6.
// - The other French symbols come as their own keycodes: ")", "=", ",", ";",
//   ":", "!", "*" go to the CPC key with that legend.
#pragma once

#include <cstdint>

#include "core/chips/keyboard.h"

namespace corvina {

// SDL keycode -> HostKey 0-79, NO_HOST_KEY when the key has no CPC meaning.
HostKey map_host_keycode(int32_t keycode);

// SDL scancode -> LayoutKey 0-6, NO_LAYOUT_KEY for every other key. The 6
// key is a layout key (6) only on a French host layout.
LayoutKey map_layout_scancode(int32_t scancode, bool french_host = false);

// Whether SDL's current keymap is the French PC layout (AZERTY with ")" and
// "=" right of the 0 key); false before SDL's video subsystem is up.
bool host_layout_is_french();

}  // namespace corvina
