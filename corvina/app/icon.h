// The window icon: a 256 x 256 RGBA PNG stored in the program (drawn by
// tools/icon), decoded when a window is created and handed to SDL.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

struct SDL_Window;

namespace corvina {

// The stored PNG file's bytes (decoded with the keyboard picture's
// decode_png_rgba).
std::span<const uint8_t> embedded_icon_png();

// Sets the stored icon on the window. Errors: the decoder's message, or
// SDL's error text when the surface cannot be made.
Result<void> set_window_icon(SDL_Window* window);

}  // namespace corvina
