// The one file of the tool that compiles stb_truetype's implementation.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "tools/keyboard_picture/font.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace keyboard_picture {

// Wraps stb_truetype's parsed font info, which refers into Font::data_, so data_ must outlive the
// face and not be reallocated.
struct Font::Face {
  stbtt_fontinfo info{};
};

// Decodes by the lead byte alone: below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise
// four, each continuation byte adding six bits. For example é is C3 A9: 0xC3 & 0x1F = 3, then (3
// << 6) | 0x29 = 0xE9.
std::vector<int> code_points(std::string_view utf8) {
  std::vector<int> points;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    int point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // A sequence cut short by the end of the text keeps the bits read so far; i still advances by
    // the full length, which ends the loop.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

Font::Font(const std::string& path) : face_(std::make_unique<Face>()) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "can't open the font " + path;
    return;
  }
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Index 0 picks the file's first font; an empty file skips the call and gets the same error as
  // one stb cannot parse.
  const int offset = data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&face_->info, data_.data(), offset)) {
    error_ = "not a TrueType font: " + path;
  }
}

Font::~Font() = default;

bool Font::has_glyphs(std::string_view utf8) const {
  for (int point : code_points(utf8)) {
    // Glyph index 0 means no glyph for that code point; an empty text has none to miss and returns
    // true.
    if (stbtt_FindGlyphIndex(&face_->info, point) == 0) {
      return false;
    }
  }
  return true;
}

// Sums each code point's advance plus the kerning to the next, scaled from font units, stepping
// exactly as draw moves its pen.
float Font::text_width(std::string_view utf8, float pixel_height) const {
  const float scale = stbtt_ScaleForPixelHeight(&face_->info, pixel_height);
  const std::vector<int> points = code_points(utf8);
  float width = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(&face_->info, points[i], &advance, &bearing);
    width += advance * scale;
    if (i + 1 < points.size()) {
      width += stbtt_GetCodepointKernAdvance(&face_->info, points[i], points[i + 1]) * scale;
    }
  }
  return width;
}

void Font::draw(Canvas& canvas, std::string_view utf8, float pixel_height, float x, float baseline,
                Rgb colour) const {
  const float scale = stbtt_ScaleForPixelHeight(&face_->info, pixel_height);
  const std::vector<int> points = code_points(utf8);
  float pen = x;
  for (size_t i = 0; i < points.size(); ++i) {
    // The fractional parts of pen and baseline go to stb as subpixel shifts and their floors place
    // the mask, so glyphs land at fractional positions.
    const float shift_x = pen - std::floor(pen);
    const float shift_y = baseline - std::floor(baseline);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&face_->info, points[i], scale, scale, shift_x, shift_y, &x0, &y0, &x1, &y1);
    const int w = x1 - x0;
    const int h = y1 - y0;
    // A code point with no ink has an empty box; nothing is drawn but the pen still advances
    // below.
    if (w > 0 && h > 0) {
      std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
      // Stride w packs mask rows with no padding, the layout blend_mask reads.
      stbtt_MakeCodepointBitmapSubpixel(&face_->info, mask.data(), w, h, w, scale, scale, shift_x, shift_y, points[i]);
      // x0 and y0 are the box's offset from the pen and the baseline; y0 is negative for ink above
      // the baseline.
      canvas.blend_mask(mask, w, h, static_cast<int>(std::floor(pen)) + x0, static_cast<int>(std::floor(baseline)) + y0,
                        colour);
    }
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(&face_->info, points[i], &advance, &bearing);
    pen += advance * scale;
    if (i + 1 < points.size()) {
      pen += stbtt_GetCodepointKernAdvance(&face_->info, points[i], points[i + 1]) * scale;
    }
  }
}

}  // namespace keyboard_picture
