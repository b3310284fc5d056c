// Reads the text on the emulated CPC's screen back from video RAM, for tests
// that check what the firmware printed: each 8 x 8 character cell is matched
// against the font in the machine's own OS ROM.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvina {
struct Machine;
}

namespace corvina::test {

// The 256 glyphs of the firmware's character set, 8 rows of 8 pixels each
// (bit 7 leftmost).
struct ScreenFont {
  std::array<std::array<uint8_t, 8>, 256> glyphs{};
};

// Finds the character set in an OS ROM image by looking for the glyph of
// "A", the one pattern the search has to know; nothing when it is absent.
std::optional<ScreenFont> find_rom_font(std::span<const uint8_t> os_rom);

// The screen as text, one string per character row, trailing blanks removed.
// The layout comes from the CRTC (start address, R1 characters per line, R6
// rows, R9 + 1 lines per row) and the gate array's screen mode; a pixel
// counts as ink when its pen differs from `paper_pen`. A cell that matches
// no glyph reads as '?'.
std::vector<std::string> screen_text(const Machine& machine, const ScreenFont& font, uint8_t paper_pen = 0);

// All rows joined with '\n', for messages and substring checks.
std::string screen_text_block(const Machine& machine, const ScreenFont& font, uint8_t paper_pen = 0);

}  // namespace corvina::test
