#include "gpu/rgb_expand.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace corvina {

static_assert(std::endian::native == std::endian::little, "pixels are composed as little-endian words");

size_t expand_rgb_to_rgba(std::span<const uint8_t> rgb, std::span<uint8_t> rgba) {
  const size_t pixels = std::min(rgb.size() / 3, rgba.size() / 4);
  const uint8_t* in = rgb.data();
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < pixels; ++i) {
    // One 32-bit store per pixel; memcpy keeps it free of aliasing and
    // alignment questions and compiles to a plain store.
    const uint32_t pixel = uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) |
                           0xFF000000u;
    std::memcpy(out, &pixel, 4);
    in += 3;
    out += 4;
  }
  return pixels;
}

}  // namespace corvina
