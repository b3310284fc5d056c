// Where the emulated picture lies in the window: scaled uniformly to the
// largest size that fits, centred, black bars elsewhere. All arithmetic is in
// 32-bit floats so the viewport matches the renderer's to the last bit; the
// scissor truncates toward zero, so it may lose the last partly covered
// column or row of the viewport.
#pragma once

#include <cstdint>

namespace corvina {

struct Letterbox {
  // False when the scaled picture has no area: nothing is drawn.
  bool visible = false;
  float scale = 0.0f;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // viewport
  uint32_t scissor_x = 0, scissor_y = 0, scissor_width = 0, scissor_height = 0;
};

// `surface_*` is the swapchain size (each side at least 1 in practice),
// `frame_*` the emulated picture's size.
Letterbox compute_letterbox(uint32_t surface_width, uint32_t surface_height,
                            uint32_t frame_width, uint32_t frame_height);

}  // namespace corvina
