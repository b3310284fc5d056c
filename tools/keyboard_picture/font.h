// Legends drawn with a TrueType font (DejaVu Sans) through stb_truetype.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/keyboard_picture/canvas.h"

namespace keyboard_picture {

class Font {
 public:
  // Reads the font file; `ok()` is false, with `error()` saying why, when it
  // cannot be read or is not a TrueType font.
  explicit Font(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // True when the font has a glyph for every code point of the UTF-8 text.
  bool has_glyphs(std::string_view utf8) const;
  // Width in pixels of the text at the given pixel height (cap-to-descender
  // em scale as stb_truetype's ScaleForPixelHeight defines it).
  float text_width(std::string_view utf8, float pixel_height) const;
  // Draws the text with its baseline starting at (x, baseline).
  void draw(Canvas& canvas, std::string_view utf8, float pixel_height, float x, float baseline, Rgb colour) const;

 private:
  struct Face;
  std::vector<unsigned char> data_;
  std::unique_ptr<Face> face_;
  std::string error_;
};

// The code points of a UTF-8 text (the legends are our own, well-formed text).
std::vector<int> code_points(std::string_view utf8);

}  // namespace keyboard_picture
