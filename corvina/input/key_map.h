// Host keys to the CPC keyboard's key indexes. Most keys are looked up by
// keycode (the symbol the host layout puts on the key), so a French host
// typing "a" reaches the CPC's "A" wherever the host has it. Six keys are
// looked up by scancode (the physical key) instead, because their symbol
// changes with the host layout and Shift; the core decides what they mean on
// the CPC from the host Shift state.
#pragma once

#include <cstdint>

#include "core/keyboard.h"

namespace corvina {

// SDL keycode -> HostKey 0-79, NO_HOST_KEY when the key has no CPC meaning.
HostKey map_host_keycode(int32_t keycode);

// SDL scancode -> LayoutKey 0-5, NO_LAYOUT_KEY for every other key.
LayoutKey map_layout_scancode(int32_t scancode);

}  // namespace corvina
