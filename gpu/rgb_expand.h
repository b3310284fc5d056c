// The FrameBuffer's R, G, B bytes widened to the texture's R, G, B, A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvina {

// Writes min(rgb.size() / 3, rgba.size() / 4) whole pixels with alpha 255 and
// returns that count; the rest of `rgba` is left as it was.
size_t expand_rgb_to_rgba(std::span<const uint8_t> rgb, std::span<uint8_t> rgba);

}  // namespace corvina
