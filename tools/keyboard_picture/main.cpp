// keyboard_picture FONT.ttf OUT.png
//
// Draws the virtual keyboard picture: a dark case with a plain title strip,
// and at every rectangle of VIRTUAL_KEY_RECTS a light key with the legends of
// the French (AZERTY) CPC 6128 keyboard. Return is drawn as one L-shaped key
// over its two rectangles. The output is 8-bit RGB, the picture's own size.
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_write.h"
#include "corvina/panels/virtual_key_rects.h"
#include "tools/keyboard_picture/canvas.h"
#include "tools/keyboard_picture/font.h"
#include "tools/keyboard_picture/palette.h"

namespace keyboard_picture {
namespace {

using corvina::VIRTUAL_KEY_RECTS;
using corvina::VirtualKeyRect;

enum class Style {
  Blank,   // no legend (Space, Return's lower part)
  Letter,  // one large character top left
  Word,    // a small word top left (ESC, SHIFT, ...)
  Pair,    // shifted character above the unshifted one, with an optional
           // third character top right
  Arrow,   // a cursor arrow centred across the top
};

struct Legend {
  Style style = Style::Blank;
  std::string_view upper;
  std::string_view lower;
  std::string_view upper_right;
};

constexpr Legend word(std::string_view text) { return {Style::Word, text, {}, {}}; }
constexpr Legend letter(std::string_view text) { return {Style::Letter, text, {}, {}}; }
constexpr Legend pair(std::string_view upper, std::string_view lower, std::string_view right = {}) {
  return {Style::Pair, upper, lower, right};
}
constexpr Legend arrow(std::string_view text) { return {Style::Arrow, text, {}, {}}; }
constexpr Legend blank() { return {}; }

// By index of VIRTUAL_KEY_RECTS: what the French keyboard shows on each key.
constexpr Legend LEGENDS[] = {
    word("ESC"),                          // 0
    pair("1", "&"),                       // 1
    pair("2", "é"),                       // 2
    pair("3", "″"),                       // 3
    pair("4", "’"),                       // 4
    pair("5", "("),                       // 5
    pair("6", "]"),                       // 6
    pair("7", "è"),                       // 7
    pair("8", "!"),                       // 8
    pair("9", "ç"),                       // 9
    pair("0", "à"),                       // 10
    pair("[", ")"),                       // 11
    pair("_", "-"),                       // 12
    word("CLR"),                          // 13
    word("DEL"),                          // 14
    letter("f7"),                         // 15
    letter("f8"),                         // 16
    letter("f9"),                         // 17
    word("TAB"),                          // 18
    letter("A"),                          // 19
    letter("Z"),                          // 20
    letter("E"),                          // 21
    letter("R"),                          // 22
    letter("T"),                          // 23
    letter("Y"),                          // 24
    letter("U"),                          // 25
    letter("I"),                          // 26
    letter("O"),                          // 27
    letter("P"),                          // 28
    pair("¦", "^"),                       // 29
    pair("<", "*"),                       // 30
    word("RETURN"),                       // 31 Return, upper part
    letter("f4"),                         // 32
    letter("f5"),                         // 33
    letter("f6"),                         // 34
    word("CAPS LOCK"),                    // 35
    letter("Q"),                          // 36
    letter("S"),                          // 37
    letter("D"),                          // 38
    letter("F"),                          // 39
    letter("G"),                          // 40
    letter("H"),                          // 41
    letter("J"),                          // 42
    letter("K"),                          // 43
    letter("L"),                          // 44
    letter("M"),                          // 45
    pair("%", "ù"),                       // 46
    pair(">", "#"),                       // 47
    blank(),                              // 48 Return, lower part
    letter("f1"),                         // 49
    letter("f2"),                         // 50
    letter("f3"),                         // 51
    word("SHIFT"),                        // 52
    letter("W"),                          // 53
    letter("X"),                          // 54
    letter("C"),                          // 55
    letter("V"),                          // 56
    letter("B"),                          // 57
    letter("N"),                          // 58
    pair("?", ","),                       // 59
    pair(".", ";"),                       // 60
    pair("/", ":"),                       // 61
    pair("+", "="),                       // 62
    pair("@", "$", "\\"),                 // 63
    word("SHIFT"),                        // 64
    letter("f0"),                         // 65
    arrow("↑"),                           // 66
    letter("."),                          // 67
    word("CONTROL"),                      // 68
    word("COPY"),                         // 69
    blank(),                              // 70 Space
    word("ENTER"),                        // 71
    arrow("←"),                           // 72
    arrow("↓"),                           // 73
    arrow("→"),                           // 74
};
static_assert(std::size(LEGENDS) == VIRTUAL_KEY_RECTS.size(), "one legend per key rectangle");

// The key's face is inset from its rectangle; the wider bottom band reads as
// the key's front side. Legends stay in the face's upper and lower thirds so
// the key's centre shows the plain face colour.
constexpr float SIDE_INSET_X = 6;
constexpr float SIDE_INSET_TOP = 4;
constexpr float SIDE_INSET_BOTTOM = 10;
constexpr float BODY_RADIUS = 8;
constexpr float FACE_RADIUS = 6;
constexpr float LEGEND_MARGIN = 8;

RoundedRect body_of(const VirtualKeyRect& r) { return {r.x0, r.y0, r.x1, r.y1, BODY_RADIUS}; }
RoundedRect face_of(const VirtualKeyRect& r) {
  return {r.x0 + SIDE_INSET_X, r.y0 + SIDE_INSET_TOP, r.x1 - SIDE_INSET_X, r.y1 - SIDE_INSET_BOTTOM, FACE_RADIUS};
}

void draw_key_shape(Canvas& canvas, const std::vector<VirtualKeyRect>& parts) {
  std::vector<RoundedRect> bodies;
  std::vector<RoundedRect> faces;
  for (size_t i = 0; i < parts.size(); ++i) {
    RoundedRect body = body_of(parts[i]);
    RoundedRect face = face_of(parts[i]);
    if (i > 0) {
      // A lower part of an L-shaped key reaches up into the part above, so
      // its rounded top corners are hidden and the two read as one key.
      const float overlap = 2 * BODY_RADIUS + SIDE_INSET_BOTTOM;
      body.y0 -= overlap;
      face.y0 -= overlap;
    }
    bodies.push_back(body);
    faces.push_back(face);
  }
  canvas.fill_union(bodies, KEY_SIDE_COLOUR);
  canvas.fill_union(faces, KEY_COLOUR);
}

void draw_legend(Canvas& canvas, const Font& font, const VirtualKeyRect& r, const Legend& legend) {
  const RoundedRect face = face_of(r);
  const float left = face.x0 + LEGEND_MARGIN;
  switch (legend.style) {
    case Style::Blank:
      break;
    case Style::Letter:
      font.draw(canvas, legend.upper, 34, left, face.y0 + 33, LEGEND_COLOUR);
      break;
    case Style::Word:
      font.draw(canvas, legend.upper, 19, left, face.y0 + 26, LEGEND_COLOUR);
      break;
    case Style::Pair:
      font.draw(canvas, legend.upper, 27, left, face.y0 + 29, LEGEND_COLOUR);
      font.draw(canvas, legend.lower, 27, left, face.y0 + 64, LEGEND_COLOUR);
      if (!legend.upper_right.empty()) {
        const float right = face.x1 - LEGEND_MARGIN - font.text_width(legend.upper_right, 27);
        font.draw(canvas, legend.upper_right, 27, right, face.y0 + 29, LEGEND_COLOUR);
      }
      break;
    case Style::Arrow: {
      const float width = font.text_width(legend.upper, 34);
      font.draw(canvas, legend.upper, 34, (face.x0 + face.x1 - width) / 2, face.y0 + 31, LEGEND_COLOUR);
      break;
    }
  }
}

// A plain strip across the case above the keys, where the computer's name
// plate sits on the real machine: the model only, no maker's mark.
void draw_title_strip(Canvas& canvas, const Font& font) {
  constexpr float left = 47;
  constexpr float right = 1762;
  constexpr float top = 150;
  constexpr float bottom = 214;
  canvas.fill({left, top, right, bottom, 6}, TITLE_STRIP_COLOUR);
  canvas.fill({left, bottom + 6, right, bottom + 8, 1}, TITLE_LINE_COLOUR);
  font.draw(canvas, "CPC 6128", 30, left + 24, top + 43, TITLE_TEXT_COLOUR);
}

int run(const std::string& font_path, const std::string& out_path) {
  const Font font(font_path);
  if (!font.ok()) {
    std::fprintf(stderr, "keyboard_picture: %s\n", font.error().c_str());
    return 1;
  }
  for (const Legend& legend : LEGENDS) {
    for (std::string_view text : {legend.upper, legend.lower, legend.upper_right}) {
      if (!font.has_glyphs(text)) {
        std::fprintf(stderr, "keyboard_picture: the font has no glyph for \"%.*s\"\n", static_cast<int>(text.size()),
                     text.data());
        return 1;
      }
    }
  }

  Canvas canvas(static_cast<int>(corvina::KEYBOARD_PICTURE_WIDTH), static_cast<int>(corvina::KEYBOARD_PICTURE_HEIGHT),
                CASE_COLOUR);
  draw_title_strip(canvas, font);

  // Keys sharing a matrix position and touching (Return's two parts) are one
  // key; Shift's two keys are apart and stay two.
  std::vector<bool> drawn(VIRTUAL_KEY_RECTS.size(), false);
  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    if (drawn[i]) {
      continue;
    }
    const VirtualKeyRect& key = VIRTUAL_KEY_RECTS[i];
    std::vector<VirtualKeyRect> parts{key};
    for (size_t j = i + 1; j < VIRTUAL_KEY_RECTS.size(); ++j) {
      const VirtualKeyRect& other = VIRTUAL_KEY_RECTS[j];
      if (other.line == key.line && other.bit == key.bit && other.y0 == parts.back().y1) {
        parts.push_back(other);
        drawn[j] = true;
      }
    }
    draw_key_shape(canvas, parts);
    drawn[i] = true;
  }
  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    draw_legend(canvas, font, VIRTUAL_KEY_RECTS[i], LEGENDS[i]);
  }

  const std::vector<uint8_t> png = canvas.encode_png();
  if (png.empty()) {
    std::fprintf(stderr, "keyboard_picture: libpng could not encode the picture\n");
    return 1;
  }
  const corvina::Result<void> written = corvina::replace_file_bytes(out_path, png);
  if (!written.ok()) {
    std::fprintf(stderr, "keyboard_picture: can't write %s: %s\n", out_path.c_str(), written.error().message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace keyboard_picture

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: keyboard_picture FONT.ttf OUT.png\n");
    return 2;
  }
  return keyboard_picture::run(argv[1], argv[2]);
}
