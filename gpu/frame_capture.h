// A read-back of a presented image, for tests and screenshots: the exact
// pixels handed to the presentation engine, converted to R, G, B, A order
// whatever the swapchain's byte order.
#pragma once

#include <cstdint>
#include <vector>

namespace corvina {

struct FrameCapture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, rows top to bottom
};

}  // namespace corvina
