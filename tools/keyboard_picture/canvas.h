// A small RGB raster for the keyboard picture: anti-aliased filled rounded
// rectangles (and unions of them), alpha-blended coverage masks for glyphs,
// and encoding the result as an 8-bit RGB PNG.
#pragma once

#include <cstdint>
#include <vector>

namespace keyboard_picture {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

// Pixel (x, y) covers [x, x + 1) x [y, y + 1), so a shape from x0 to x1
// covers exactly the pixels the panel's hit rectangle covers.
struct RoundedRect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  float radius = 0;
};

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;

  // Fills the union of the shapes, 4 x 4 samples a pixel for smooth edges.
  void fill_union(const std::vector<RoundedRect>& shapes, Rgb colour);
  void fill(const RoundedRect& shape, Rgb colour) { fill_union({shape}, colour); }

  // Blends `colour` over the pixels of a coverage mask (0-255, row-major,
  // mask_width x mask_height) placed with its top-left corner at (left, top).
  void blend_mask(const std::vector<uint8_t>& mask, int mask_width, int mask_height, int left, int top, Rgb colour);

  // The picture as an 8-bit RGB PNG file's bytes; empty if libpng failed.
  std::vector<uint8_t> encode_png() const;

 private:
  void blend(int x, int y, Rgb colour, float coverage);

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace keyboard_picture
