#include "core/machine/video.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/check.h"

namespace corvina {
namespace {

// A monitor shows 300 of the frame's scan lines, starting this many lines
// after the VSYNC start line (the vertical flyback and top blanking).
constexpr int64_t FIRST_SHOWN_LINE = 22;
// Character columns left of the picture's column 0: with the standard R0 =
// 63 and R2 = 46, character 0 lands at column (64 - 46) x 16 - 208 = 80.
constexpr int LEFT_HIDDEN_COLUMNS = 208;
constexpr int CHAR_COLUMNS = 16;  // picture pixels per CRTC character
constexpr int BYTE_COLUMNS = 8;   // picture pixels per screen byte
constexpr size_t BYTE_PIXEL_BYTES = BYTE_COLUMNS * FRAME_BYTES_PER_PIXEL;
constexpr size_t VIDEO_RAM_BYTES = 0x10000;

// Pen of each of the 8 picture pixels that one screen byte covers.
using BytePens = std::array<uint8_t, BYTE_COLUMNS>;

constexpr uint8_t bit(uint8_t value, int n) { return static_cast<uint8_t>((value >> n) & 1); }

// The gate array's bit orders: a pixel's pen bits are spread over the byte
// so that the leftmost pixel owns bit 7 and the pixels interleave below it.
constexpr BytePens byte_pens(int mode, uint8_t b) {
  BytePens pens{};
  switch (mode) {
    case 0:  // two pixels of four picture pixels, 16 pens
    case 3: {  // mode 0's width, only the two low pen bits: 4 pens
      const uint8_t mask = mode == 0 ? 0x0F : 0x03;
      const uint8_t first = static_cast<uint8_t>(
          (bit(b, 7) | bit(b, 3) << 1 | bit(b, 5) << 2 | bit(b, 1) << 3) & mask);
      const uint8_t second = static_cast<uint8_t>(
          (bit(b, 6) | bit(b, 2) << 1 | bit(b, 4) << 2 | bit(b, 0) << 3) & mask);
      for (int k = 0; k < 4; ++k) {
        pens[k] = first;
        pens[k + 4] = second;
      }
      break;
    }
    case 1:  // four pixels of two picture pixels, 4 pens
      for (int k = 0; k < 4; ++k) {
        const auto pen = static_cast<uint8_t>(bit(b, 7 - k) | bit(b, 3 - k) << 1);
        pens[2 * k] = pen;
        pens[2 * k + 1] = pen;
      }
      break;
    default:  // 2: eight pixels of one picture pixel, 2 pens
      for (int k = 0; k < 8; ++k) pens[k] = bit(b, 7 - k);
      break;
  }
  return pens;
}

constexpr std::array<std::array<BytePens, 256>, 4> build_pen_tables() {
  std::array<std::array<BytePens, 256>, 4> tables{};
  for (int mode = 0; mode < 4; ++mode) {
    for (int b = 0; b < 256; ++b) tables[mode][b] = byte_pens(mode, static_cast<uint8_t>(b));
  }
  return tables;
}

constexpr std::array<std::array<BytePens, 256>, 4> PEN_TABLES = build_pen_tables();

// Each half of a screen byte (picture pixels 0-3 and 4-7) takes its pens
// from four of the byte's bits in every mode, so a half shows one of at most
// 16 pen patterns. A line is drawn from the RGB of those 2 x 16 patterns,
// which a change of inks rebuilds in 384 bytes (raster bars change an ink on
// every line) rather than 256 whole bytes' worth.
constexpr int HALF_COLUMNS = BYTE_COLUMNS / 2;
constexpr size_t HALF_PIXEL_BYTES = HALF_COLUMNS * FRAME_BYTES_PER_PIXEL;
constexpr size_t HALF_PATTERNS = 16;

using HalfPens = std::array<uint8_t, HALF_COLUMNS>;

struct HalfPatterns {
  // Per mode and half: each byte's pattern number and each pattern's pens.
  std::array<std::array<std::array<uint8_t, 256>, 2>, 4> index{};
  std::array<std::array<std::array<HalfPens, HALF_PATTERNS>, 2>, 4> pens{};
};

constexpr HalfPatterns build_half_patterns() {
  HalfPatterns patterns{};
  for (int mode = 0; mode < 4; ++mode) {
    for (int half = 0; half < 2; ++half) {
      size_t known = 0;
      for (int b = 0; b < 256; ++b) {
        HalfPens pens{};
        for (int k = 0; k < HALF_COLUMNS; ++k) pens[k] = PEN_TABLES[mode][b][half * HALF_COLUMNS + k];
        size_t found = 0;
        while (found < known && patterns.pens[mode][half][found] != pens) ++found;
        if (found == known) {
          // Four bits give at most 16 patterns; more would be a table error.
          if (known == HALF_PATTERNS) throw "more than 16 patterns in a byte half";
          patterns.pens[mode][half][known++] = pens;
        }
        patterns.index[mode][half][b] = static_cast<uint8_t>(found);
      }
    }
  }
  return patterns;
}

// Not constexpr: the search above exceeds clang's default constant-evaluation
// step limit (the fuzz build uses clang). g++ still initialises it at compile
// time; clang builds it once at start-up.
const HalfPatterns HALF_PATTERN_TABLES = build_half_patterns();

// The RGB of every half pattern for one mode and ink set, rebuilt only when a
// line's attributes differ from the previous line's.
struct HalfPixels {
  std::array<std::array<std::array<uint8_t, HALF_PIXEL_BYTES>, HALF_PATTERNS>, 2> pixels{};
  uint8_t mode = 0;
  std::array<uint8_t, 16> inks{};
  bool built = false;
};

void prepare_half_pixels(HalfPixels& table, uint8_t mode, const std::array<uint8_t, 16>& inks) {
  if (table.built && table.mode == mode && table.inks == inks) return;
  std::array<Rgb, 16> pen_rgb{};
  for (size_t pen = 0; pen < pen_rgb.size(); ++pen) pen_rgb[pen] = hardware_colour_rgb(inks[pen]);
  for (size_t half = 0; half < 2; ++half) {
    for (size_t pattern = 0; pattern < HALF_PATTERNS; ++pattern) {
      uint8_t* out = table.pixels[half][pattern].data();
      for (uint8_t pen : HALF_PATTERN_TABLES.pens[mode][half][pattern]) {
        const Rgb rgb = pen_rgb[pen];
        *out++ = rgb.r;
        *out++ = rgb.g;
        *out++ = rgb.b;
      }
    }
  }
  table.mode = mode;
  table.inks = inks;
  table.built = true;
}

// The eight picture pixels of screen byte `b` at `out`.
inline void draw_byte(const HalfPixels& table, uint8_t b, uint8_t* out) {
  const auto& index = HALF_PATTERN_TABLES.index[table.mode];
  std::memcpy(out, table.pixels[0][index[0][b]].data(), HALF_PIXEL_BYTES);
  std::memcpy(out + HALF_PIXEL_BYTES, table.pixels[1][index[1][b]].data(), HALF_PIXEL_BYTES);
}

// C++'s % keeps the dividend's sign; picture positions need 0..n-1.
int64_t positive_mod(int64_t value, int64_t n) {
  const int64_t r = value % n;
  return r < 0 ? r + n : r;
}

// Pixels [from, to) of a row in one colour: one pixel written, then copied
// onto itself in doubling runs.
void fill_span(uint8_t* row, int from, int to, Rgb colour) {
  if (from >= to) return;
  uint8_t* const start = row + static_cast<size_t>(from) * FRAME_BYTES_PER_PIXEL;
  const size_t total = static_cast<size_t>(to - from) * FRAME_BYTES_PER_PIXEL;
  start[0] = colour.r;
  start[1] = colour.g;
  start[2] = colour.b;
  size_t done = FRAME_BYTES_PER_PIXEL;
  while (done < total) {
    const size_t run = std::min(done, total - done);
    std::memcpy(start + done, start, run);
    done += run;
  }
}

// The 6845's video address for memory address MA on raster `ra`: MA13-12
// pick the 16 KB page, RA2-0 the 2 KB block, MA9-0 the word within it.
uint16_t video_address(uint32_t ma, uint32_t ra) {
  return static_cast<uint16_t>(((ma & 0x3000) << 2) | ((ra & 7) << 11) | ((ma & 0x3FF) << 1));
}

}  // namespace

void render_screen(const Machine& machine, FrameBuffer& frame) {
  CHECK(frame.pixels.size() >= FRAME_BYTES);
  CHECK(machine.memory.ram.size() >= VIDEO_RAM_BYTES);
  const auto& reg = machine.crtc.registers;
  const int64_t rows_per_char = (reg[9] & 0x1F) + 1;
  const int64_t total_lines =
      std::max<int64_t>(1, (reg[5] & 0x1F) + (int64_t{reg[4]} + 1) * rows_per_char);
  const int64_t vsync_line = int64_t{reg[7]} * rows_per_char;
  uint8_t* const pixels = frame.pixels.data();

  const uint32_t chars_per_line = reg[1];
  const uint32_t char_rows = reg[6];
  // Scan lines 0 .. paper_lines - 1 show characters (rows at or past the
  // vertical total never reach the screen: the 6845 starts the next frame
  // first).
  const int64_t paper_lines =
      chars_per_line == 0 ? 0 : std::min<int64_t>(int64_t{char_rows} * rows_per_char, total_lines);

  // Column of each displayed character; R1 is a byte, so 256 entries cover
  // every register value without allocating.
  std::array<int, 256> char_x{};
  const int64_t chars_per_total = int64_t{reg[0]} + 1;
  for (uint32_t c = 0; c < chars_per_line; ++c) {
    char_x[c] = static_cast<int>(positive_mod(int64_t{c} - reg[2], chars_per_total)) * CHAR_COLUMNS -
                LEFT_HIDDEN_COLUMNS;
  }
  // Characters side by side from the first: the paper covers one span of
  // columns, and the border needs drawing only left and right of it.
  // Otherwise (HSYNC inside the displayed characters wraps them) the border
  // goes under the whole row first.
  bool side_by_side = chars_per_line != 0;
  for (uint32_t c = 1; c < chars_per_line && side_by_side; ++c) {
    side_by_side = char_x[c] == char_x[c - 1] + CHAR_COLUMNS;
  }
  const int paper_left = chars_per_line == 0 ? 0 : std::clamp(char_x[0], 0, FRAME_WIDTH);
  const int paper_right =
      chars_per_line == 0
          ? 0
          : std::clamp(char_x[chars_per_line - 1] + CHAR_COLUMNS, paper_left, FRAME_WIDTH);

  const uint8_t* const ram = machine.memory.ram.data();
  const uint32_t ma0 = uint32_t{reg[12]} * 256 + reg[13];
  HalfPixels half_pixels;
  // The last row drawn as border alone, and its colour: the next one of the
  // same colour is a copy of it.
  const uint8_t* border_row = nullptr;
  uint8_t border_row_colour = 0;
  for (int y = 0; y < FRAME_HEIGHT; y += 2) {
    // Lines since the VSYNC start; a frame shorter than the picture shows
    // its lines once, and border below them.
    const int64_t since_vsync = y / 2 + FIRST_SHOWN_LINE;
    const int64_t line = positive_mod(since_vsync + vsync_line, total_lines);
    const bool recorded = line < RECORDED_LINES;
    const auto index = static_cast<size_t>(line);
    // Each row pair takes the border its scan line started with.
    const uint8_t border = recorded ? machine.line_attributes[index].border : machine.border;
    const Rgb border_rgb = hardware_colour_rgb(border);
    uint8_t* const row = pixels + static_cast<size_t>(y) * FRAME_ROW_BYTES;

    if (line >= paper_lines || since_vsync >= total_lines) {
      if (border_row != nullptr && (border & 0x1F) == border_row_colour) {
        std::memcpy(row, border_row, FRAME_ROW_BYTES);
      } else {
        fill_span(row, 0, FRAME_WIDTH, border_rgb);
      }
      std::memcpy(row + FRAME_ROW_BYTES, row, FRAME_ROW_BYTES);
      border_row = row;
      border_row_colour = border & 0x1F;
      continue;
    }

    if (side_by_side) {
      fill_span(row, 0, paper_left, border_rgb);
      fill_span(row, paper_right, FRAME_WIDTH, border_rgb);
    } else {
      fill_span(row, 0, FRAME_WIDTH, border_rgb);
    }

    const auto r = static_cast<uint32_t>(line / rows_per_char);
    const auto ra = static_cast<uint32_t>(line % rows_per_char);
    const uint8_t mode = recorded ? machine.line_attributes[index].mode : machine.screen_mode;
    const std::array<uint8_t, 16>& inks = recorded ? machine.line_attributes[index].inks : machine.inks;
    prepare_half_pixels(half_pixels, static_cast<uint8_t>(mode & 3), inks);

    // Bytes the beam captured win; past the end of the capture (the line
    // was not finished, or nothing was captured) video RAM stands in.
    const uint8_t* captured = nullptr;
    size_t captured_bytes = 0;
    if (recorded) {
      captured = machine.line_bytes[index].data();
      captured_bytes = machine.line_bytes[index].size();
    }

    const uint32_t row_ma = ma0 + r * chars_per_line;
    for (uint32_t c = 0; c < chars_per_line; ++c) {
      // Characters sit on 16-column steps and 800 is a multiple of 16, so a
      // character is either wholly on the picture or wholly off it.
      const int x = char_x[c];
      if (x < 0 || x + CHAR_COLUMNS > FRAME_WIDTH) continue;
      const uint16_t address = video_address(row_ma + c, ra);
      const size_t k = 2 * size_t{c};
      // `address` is even, so address + 1 stays inside the 64 KB.
      const uint8_t b0 = k < captured_bytes ? captured[k] : ram[address];
      const uint8_t b1 = k + 1 < captured_bytes ? captured[k + 1] : ram[address + 1];
      uint8_t* const out = row + static_cast<size_t>(x) * FRAME_BYTES_PER_PIXEL;
      draw_byte(half_pixels, b0, out);
      draw_byte(half_pixels, b1, out + BYTE_PIXEL_BYTES);
    }
    std::memcpy(row + FRAME_ROW_BYTES, row, FRAME_ROW_BYTES);
  }
}

}  // namespace corvina
