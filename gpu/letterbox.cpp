/*
 * Fits the frame in the surface by dividing each surface side by the matching frame side and
 * keeping the smaller ratio, so both sides fit, then centres the result; to_scissor turns the
 * float viewport into integer scissor values.
 */
#include "gpu/letterbox.h"

#include <algorithm>

namespace corvina {

namespace {

// Truncates toward zero; negative values (and NaN) give 0.
uint32_t to_scissor(float value) {
  if (!(value > 0.0f)) {
    return 0;
  }
  // Clamped before the cast, since casting a float past the uint32_t range is undefined.
  if (value >= 4294967295.0f) {
    return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

Letterbox compute_letterbox(uint32_t surface_width, uint32_t surface_height,
                            uint32_t frame_width, uint32_t frame_height) {
  Letterbox box;
  const float surface_w = static_cast<float>(surface_width);
  const float surface_h = static_cast<float>(surface_height);
  const float frame_w = static_cast<float>(frame_width);
  const float frame_h = static_cast<float>(frame_height);
  // A zero frame side returns the default box (invisible, scale 0) before any division by zero.
  if (frame_width == 0 || frame_height == 0) {
    return box;
  }
  // Kept as separate float operations so nothing is fused or widened.
  const float scale_x = surface_w / frame_w;
  const float scale_y = surface_h / frame_h;
  // Example: surface 1920 x 1080, frame 256 x 240: scale_x 7.5, scale_y 4.5, so scale 4.5, picture
  // 1152 x 1080, x = 384, y = 0.
  const float scale = std::min(scale_x, scale_y);
  const float width = frame_w * scale;
  const float height = frame_h * scale;
  box.scale = scale;
  if (!(width > 0.0f) || !(height > 0.0f)) {
    return box;
  }
  box.visible = true;
  box.width = width;
  box.height = height;
  box.x = (surface_w - width) * 0.5f;
  box.y = (surface_h - height) * 0.5f;
  box.scissor_x = to_scissor(box.x);
  box.scissor_y = to_scissor(box.y);
  box.scissor_width = to_scissor(box.width);
  box.scissor_height = to_scissor(box.height);
  return box;
}

}  // namespace corvina
