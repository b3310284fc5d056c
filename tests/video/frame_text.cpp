#include "frame_text.h"

#include <array>
#include <map>
#include <optional>

namespace corvina::test {
namespace {

constexpr int kCellPixels = 16;
constexpr int kCpcPixel = 2;  // picture pixels per mode-1 CPC pixel, both ways

using Glyph = std::array<uint8_t, 8>;

// The cell's 8 x 8 bitmap, bit 7 leftmost, or nothing when the cell is not
// a clean two-colour, pixel-doubled cell.
std::optional<Glyph> cell_bitmap(const FrameBuffer& frame, int cell_x, int cell_y, Rgb paper, Rgb ink) {
  Glyph glyph{};
  for (int py = 0; py < 8; ++py) {
    for (int px = 0; px < 8; ++px) {
      const int x = cell_x + px * kCpcPixel;
      const int y = cell_y + py * kCpcPixel;
      const Rgb colour = frame_pixel(frame, x, y);
      for (int dy = 0; dy < kCpcPixel; ++dy) {
        for (int dx = 0; dx < kCpcPixel; ++dx) {
          if (!(frame_pixel(frame, x + dx, y + dy) == colour)) return std::nullopt;
        }
      }
      if (colour == ink) {
        glyph[py] = static_cast<uint8_t>(glyph[py] | (0x80 >> px));
      } else if (!(colour == paper)) {
        return std::nullopt;
      }
    }
  }
  return glyph;
}

}  // namespace

std::vector<std::string> read_frame_text(const FrameBuffer& frame, const ScreenFont& font, Rgb paper,
                                         Rgb ink, const FrameTextArea& area) {
  // Printable characters only, first match kept: a blank cell is a space,
  // not one of the control characters that share its empty glyph.
  std::map<Glyph, char> lookup;
  for (int code = 0x20; code < 0x7F; ++code) lookup.emplace(font.glyphs[static_cast<size_t>(code)], static_cast<char>(code));

  std::vector<std::string> rows;
  for (int row = 0; row < area.rows; ++row) {
    std::string text;
    for (int column = 0; column < area.columns; ++column) {
      const auto glyph = cell_bitmap(frame, area.left + column * kCellPixels, area.top + row * kCellPixels, paper, ink);
      const auto found = glyph ? lookup.find(*glyph) : lookup.end();
      text.push_back(found != lookup.end() ? found->second : '?');
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

}  // namespace corvina::test
