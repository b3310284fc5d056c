// Draws the program's window icon, a 256 x 256 RGBA picture: a CPC-style
// green-screen monitor on a dark rounded tile, with the three colour stripes
// of the CPC's badge under the screen and a small fish (the program's
// namesake, the corvina) swimming across the screen. Every shape is an exact
// signed-distance test, sampled 4 x 4 times per pixel for smooth edges, so
// the output depends on nothing but this file.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIZE = 256;
constexpr int SUBSAMPLES = 4;

struct Colour {
  float r, g, b, a;
};

// Signed distance to a rounded rectangle centred at (cx, cy), negative inside.
float rounded_box(float x, float y, float cx, float cy, float half_w, float half_h, float radius) {
  const float qx = std::fabs(x - cx) - half_w + radius;
  const float qy = std::fabs(y - cy) - half_h + radius;
  const float outside = std::hypot(std::max(qx, 0.0F), std::max(qy, 0.0F));
  return outside + std::min(std::max(qx, qy), 0.0F) - radius;
}

float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx;
  const float dy = (y - cy) / ry;
  return (std::sqrt(dx * dx + dy * dy) - 1.0F) * std::min(rx, ry);
}

// Point-in-triangle as a distance sign (edges' half-planes, either winding).
float triangle(float x, float y, std::array<float, 6> p) {
  auto edge = [&](int a, int b) {
    const float ex = p[b * 2] - p[a * 2];
    const float ey = p[b * 2 + 1] - p[a * 2 + 1];
    const float len = std::hypot(ex, ey);
    return ((x - p[a * 2]) * ey - (y - p[a * 2 + 1]) * ex) / len;
  };
  const float e0 = edge(0, 1), e1 = edge(1, 2), e2 = edge(2, 0);
  return std::min(std::max({e0, e1, e2}), std::max({-e0, -e1, -e2}));
}

// The colour of one sample point, painted back to front.
Colour sample(float x, float y) {
  Colour c{0, 0, 0, 0};
  auto paint = [&](float distance, Colour colour) {
    if (distance < 0) c = colour;
  };
  // Tile.
  paint(rounded_box(x, y, 128, 128, 124, 124, 36), {0.10F, 0.11F, 0.16F, 1});
  // Monitor case and its stand.
  paint(rounded_box(x, y, 128, 214, 44, 10, 4), {0.55F, 0.56F, 0.60F, 1});
  paint(rounded_box(x, y, 128, 112, 100, 84, 16), {0.80F, 0.80F, 0.78F, 1});
  // Screen: dark green glass with brighter scanlines.
  if (rounded_box(x, y, 128, 104, 82, 62, 10) < 0) {
    const bool scanline = static_cast<int>(y) % 6 < 3;
    c = scanline ? Colour{0.05F, 0.28F, 0.10F, 1} : Colour{0.03F, 0.20F, 0.07F, 1};
    // The fish: body, tail and eye.
    const Colour fish{0.55F, 1.0F, 0.55F, 1};
    paint(ellipse(x, y, 138, 104, 40, 20), fish);
    paint(triangle(x, y, {98, 104, 70, 82, 70, 126}), fish);
    paint(ellipse(x, y, 160, 98, 5, 5), {0.03F, 0.20F, 0.07F, 1});
  }
  // Badge stripes below the screen: red, green, blue.
  paint(rounded_box(x, y, 88, 182, 14, 4, 2), {0.90F, 0.15F, 0.15F, 1});
  paint(rounded_box(x, y, 128, 182, 14, 4, 2), {0.15F, 0.80F, 0.20F, 1});
  paint(rounded_box(x, y, 168, 182, 14, 4, 2), {0.15F, 0.35F, 0.95F, 1});
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(SIZE) * SIZE * 4);
  for (int py = 0; py < SIZE; ++py) {
    for (int px = 0; px < SIZE; ++px) {
      // Premultiplied accumulation, so edges against transparency stay clean.
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < SUBSAMPLES; ++sy) {
        for (int sx = 0; sx < SUBSAMPLES; ++sx) {
          const Colour s = sample(static_cast<float>(px) + (static_cast<float>(sx) + 0.5F) / SUBSAMPLES,
                                  static_cast<float>(py) + (static_cast<float>(sy) + 0.5F) / SUBSAMPLES);
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      }
      const size_t offset = (static_cast<size_t>(py) * SIZE + static_cast<size_t>(px)) * 4;
      const auto to_byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255)); };
      const float n = SUBSAMPLES * SUBSAMPLES;
      rgba[offset + 3] = to_byte(a / n);
      if (a > 0) {
        rgba[offset] = to_byte(r / a);
        rgba[offset + 1] = to_byte(g / a);
        rgba[offset + 2] = to_byte(b / a);
      }
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = SIZE;
  image.height = SIZE;
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, argv[1], 0, rgba.data(), SIZE * 4, nullptr) == 0) {
    std::fprintf(stderr, "can't write %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
