/*
 * Keeps the picture as a row-major array of three bytes per pixel, filled with one colour at
 * construction. fill_union samples a 4 x 4 grid in each pixel of the shapes' combined bounding
 * box, counts the samples falling in any shape and blends the colour in by that fraction;
 * blend_mask blends by a caller's coverage bytes instead. encode_png writes the rows through
 * libpng into a byte vector.
 */
#include "tools/keyboard_picture/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace keyboard_picture {
namespace {

// Per axis, so 16 samples a pixel and coverage in steps of 1/16.
constexpr int SAMPLES = 4;

// Half-open bounds, like pixels; clamping the point into the rectangle shrunk by radius moves it
// only inside a corner square, so elsewhere dx or dy is zero and the test passes.
bool inside(const RoundedRect& r, float x, float y) {
  if (x < r.x0 || x >= r.x1 || y < r.y0 || y >= r.y1) {
    return false;
  }
  // Only the four corner squares need the circle test.
  const float cx = std::clamp(x, r.x0 + r.radius, r.x1 - r.radius);
  const float cy = std::clamp(y, r.y0 + r.radius, r.y1 - r.radius);
  const float dx = x - cx;
  const float dy = y - cy;
  // Example: radius 8, point (x0 + 1, y0 + 1) clamps to (x0 + 8, y0 + 8); dx = dy = -7 gives 98 >
  // 64, so it is outside.
  return dx * dx + dy * dy <= r.radius * r.radius;
}

}  // namespace

Canvas::Canvas(int width, int height, Rgb fill) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 3) {
  for (size_t i = 0; i < pixels_.size(); i += 3) {
    pixels_[i] = fill.r;
    pixels_[i + 1] = fill.g;
    pixels_[i + 2] = fill.b;
  }
}

Rgb Canvas::at(int x, int y) const {
  // Row-major with three bytes a pixel: (x, y) starts at byte (y * width + x) * 3.
  const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
  return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

void Canvas::blend(int x, int y, Rgb colour, float coverage) {
  // Pixels off the canvas and zero coverage are ignored, so shapes and masks may stick out of the
  // picture.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f) {
    return;
  }
  const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
  const auto mix = [coverage](uint8_t under, uint8_t over) {
    // Linear mix rounded to nearest, coverage capped at 1: under 0, over 255, coverage 0.5 gives
    // 127.5, stored as 128.
    return static_cast<uint8_t>(std::lround(under + (over - under) * std::min(coverage, 1.0f)));
  };
  pixels_[i] = mix(pixels_[i], colour.r);
  pixels_[i + 1] = mix(pixels_[i + 1], colour.g);
  pixels_[i + 2] = mix(pixels_[i + 2], colour.b);
}

// Tests each sample against all shapes at once, so overlapping shapes count a sample once and show
// no seam where they meet.
void Canvas::fill_union(const std::vector<RoundedRect>& shapes, Rgb colour) {
  if (shapes.empty()) {
    return;
  }
  float left = shapes[0].x0, top = shapes[0].y0, right = shapes[0].x1, bottom = shapes[0].y1;
  for (const RoundedRect& s : shapes) {
    left = std::min(left, s.x0);
    top = std::min(top, s.y0);
    right = std::max(right, s.x1);
    bottom = std::max(bottom, s.y1);
  }
  // floor and ceil widen the box to whole pixels so partly covered edge pixels are sampled too.
  for (int y = static_cast<int>(std::floor(top)); y < static_cast<int>(std::ceil(bottom)); ++y) {
    for (int x = static_cast<int>(std::floor(left)); x < static_cast<int>(std::ceil(right)); ++x) {
      int hits = 0;
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          // Sample centres sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction.
          const float px = x + (sx + 0.5f) / SAMPLES;
          const float py = y + (sy + 0.5f) / SAMPLES;
          hits += std::any_of(shapes.begin(), shapes.end(), [&](const RoundedRect& s) { return inside(s, px, py); });
        }
      }
      blend(x, y, colour, static_cast<float>(hits) / (SAMPLES * SAMPLES));
    }
  }
}

void Canvas::blend_mask(const std::vector<uint8_t>& mask, int mask_width, int mask_height, int left, int top,
                        Rgb colour) {
  for (int y = 0; y < mask_height; ++y) {
    for (int x = 0; x < mask_width; ++x) {
      // Mask value 255 replaces the pixel with the colour and 0 leaves it as it was.
      blend(left + x, top + y, colour, mask[static_cast<size_t>(y) * mask_width + x] / 255.0f);
    }
  }
}

std::vector<uint8_t> Canvas::encode_png() const {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // Any libpng error longjmps back here; the structures are freed and an empty vector returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Output goes through a callback that appends to bytes instead of a file; the flush callback
  // does nothing.
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) {
    // Each row is width * 3 bytes, the layout png_set_IHDR declares as 8-bit RGB.
    png_write_row(png, pixels_.data() + static_cast<size_t>(y) * width_ * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace keyboard_picture
