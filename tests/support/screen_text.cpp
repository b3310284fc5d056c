#include "support/screen_text.h"

#include <algorithm>
#include <map>

#include "core/machine/machine.h"

namespace corvina::test {
namespace {

constexpr std::array<uint8_t, 8> GLYPH_A = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
constexpr size_t FONT_BYTES = 256 * 8;

// Pen of pixel `index` within a screen byte, for each screen mode.
uint8_t pixel_pen(uint8_t byte, uint32_t mode, uint32_t index) {
  auto bit = [byte](uint32_t n) { return static_cast<uint8_t>((byte >> n) & 1); };
  switch (mode) {
    case 0:  // two pixels a byte; pen bits 0-3 at bits 7, 3, 5, 1 (then one lower)
      return static_cast<uint8_t>(bit(7 - index) | (bit(3 - index) << 1) | (bit(5 - index) << 2) |
                                  (bit(1 - index) << 3));
    case 1:  // four pixels a byte; pen bits 0-1 at bits 7-4 and 3-0
      return static_cast<uint8_t>(bit(7 - index) | (bit(3 - index) << 1));
    default:  // mode 2 (and 3, shown here as 2): eight one-bit pixels
      return bit(7 - index);
  }
}

uint32_t pixels_per_byte(uint32_t mode) { return mode == 0 ? 2 : mode == 1 ? 4 : 8; }

// The glyph a pixel pattern shows: printable characters first, so that a
// blank cell reads as a space rather than a control character's glyph.
std::map<std::array<uint8_t, 8>, char> glyph_lookup(const ScreenFont& font) {
  std::map<std::array<uint8_t, 8>, char> lookup;
  for (int code = 0x20; code < 0x7F; ++code) lookup.emplace(font.glyphs[static_cast<size_t>(code)], static_cast<char>(code));
  return lookup;
}

}  // namespace

std::optional<ScreenFont> find_rom_font(std::span<const uint8_t> os_rom) {
  const auto found = std::search(os_rom.begin(), os_rom.end(), GLYPH_A.begin(), GLYPH_A.end());
  if (found == os_rom.end()) return std::nullopt;
  const auto a_offset = static_cast<size_t>(found - os_rom.begin());
  if (a_offset < size_t{'A'} * 8 || a_offset - size_t{'A'} * 8 + FONT_BYTES > os_rom.size()) return std::nullopt;
  const size_t base = a_offset - size_t{'A'} * 8;
  ScreenFont font;
  for (size_t code = 0; code < 256; ++code) {
    std::copy_n(os_rom.begin() + static_cast<std::ptrdiff_t>(base + code * 8), 8, font.glyphs[code].begin());
  }
  return font;
}

std::vector<std::string> screen_text(const Machine& machine, const ScreenFont& font, uint8_t paper_pen) {
  const auto& regs = machine.crtc.registers;
  const uint32_t mode = machine.screen_mode & 3;
  const uint32_t bytes_per_line = uint32_t{regs[1]} * 2;
  const uint32_t cell_bytes = 8 / pixels_per_byte(mode);
  const uint32_t columns = bytes_per_line / cell_bytes;
  const uint32_t lines_per_row = (regs[9] & 0x1F) + 1U;
  const uint32_t start = uint32_t{regs[12]} * 256 + regs[13];
  const auto& ram = machine.memory.ram;
  const std::map<std::array<uint8_t, 8>, char> lookup = glyph_lookup(font);

  // The byte at offset `byte` of a scan line: the gate array fetches two per
  // CRTC character, from MA13-12 (page), RA2-0 (2 KB block) and MA9-0.
  auto screen_byte = [&](uint32_t row, uint32_t raster, uint32_t byte) {
    const uint32_t ma = start + row * regs[1] + byte / 2;
    const uint32_t address = ((ma & 0x3000) << 2) | ((raster & 7) << 11) | ((ma & 0x3FF) << 1) | (byte & 1);
    return ram[address & 0xFFFF];
  };

  std::vector<std::string> rows;
  for (uint32_t row = 0; row < regs[6]; ++row) {
    std::string text;
    for (uint32_t column = 0; column < columns; ++column) {
      std::array<uint8_t, 8> cell{};
      for (uint32_t raster = 0; raster < 8 && raster < lines_per_row; ++raster) {
        uint8_t bits = 0;
        for (uint32_t pixel = 0; pixel < 8; ++pixel) {
          const uint32_t per_byte = pixels_per_byte(mode);
          const uint8_t byte = screen_byte(row, raster, column * cell_bytes + pixel / per_byte);
          if (pixel_pen(byte, mode, pixel % per_byte) != paper_pen) bits |= static_cast<uint8_t>(0x80 >> pixel);
        }
        cell[raster] = bits;
      }
      const auto match = lookup.find(cell);
      text.push_back(match != lookup.end() ? match->second : '?');
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(std::move(text));
  }
  return rows;
}

std::string screen_text_block(const Machine& machine, const ScreenFont& font, uint8_t paper_pen) {
  std::string block;
  for (const std::string& row : screen_text(machine, font, paper_pen)) {
    block += row;
    block += '\n';
  }
  return block;
}

}  // namespace corvina::test
