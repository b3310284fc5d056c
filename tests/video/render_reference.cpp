// The picture as the renderer drew it line by line with a full 6 KB colour
// table per attribute change and the whole border under the paper: slow and
// plain, kept as the reference that the faster renderer must match byte for
// byte.
#include "video/render_reference.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/check.h"

namespace corvina::test {
namespace {

// A monitor shows 300 of the frame's scan lines, starting this many lines
// after the VSYNC start line (the vertical flyback and top blanking).
constexpr int64_t FIRST_SHOWN_LINE = 22;
constexpr int64_t LAST_SHOWN_LINE = FIRST_SHOWN_LINE + FRAME_HEIGHT / 2 - 1;  // 321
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

// The 8 RGB pixels of every byte value for one mode and ink set: built once
// and reused while consecutive lines share their attributes (almost always),
// so a byte costs one 24-byte copy.
struct BytePixels {
  std::array<std::array<uint8_t, BYTE_PIXEL_BYTES>, 256> pixels{};
  uint8_t mode = 0;
  std::array<uint8_t, 16> inks{};
  bool built = false;
};

void prepare_byte_pixels(BytePixels& table, uint8_t mode, const std::array<uint8_t, 16>& inks) {
  if (table.built && table.mode == mode && table.inks == inks) return;
  std::array<Rgb, 16> pen_rgb{};
  for (size_t pen = 0; pen < pen_rgb.size(); ++pen) pen_rgb[pen] = hardware_colour_rgb(inks[pen]);
  const auto& pens = PEN_TABLES[mode];
  for (size_t b = 0; b < 256; ++b) {
    uint8_t* out = table.pixels[b].data();
    for (uint8_t pen : pens[b]) {
      const Rgb rgb = pen_rgb[pen];
      *out++ = rgb.r;
      *out++ = rgb.g;
      *out++ = rgb.b;
    }
  }
  table.mode = mode;
  table.inks = inks;
  table.built = true;
}

// C++'s % keeps the dividend's sign; picture positions need 0..n-1.
int64_t positive_mod(int64_t value, int64_t n) {
  const int64_t r = value % n;
  return r < 0 ? r + n : r;
}

void fill_row(uint8_t* row, Rgb colour) {
  for (int x = 0; x < FRAME_WIDTH; ++x) {
    row[0] = colour.r;
    row[1] = colour.g;
    row[2] = colour.b;
    row += FRAME_BYTES_PER_PIXEL;
  }
}

// The 6845's video address for memory address MA on raster `ra`: MA13-12
// pick the 16 KB page, RA2-0 the 2 KB block, MA9-0 the word within it.
uint16_t video_address(uint32_t ma, uint32_t ra) {
  return static_cast<uint16_t>(((ma & 0x3000) << 2) | ((ra & 7) << 11) | ((ma & 0x3FF) << 1));
}

}  // namespace

void reference_render_screen(const Machine& machine, FrameBuffer& frame) {
  CHECK(frame.pixels.size() >= FRAME_BYTES);
  CHECK(machine.memory.ram.size() >= VIDEO_RAM_BYTES);
  const auto& reg = machine.crtc.registers;
  const int64_t rows_per_char = (reg[9] & 0x1F) + 1;
  const int64_t total_lines =
      std::max<int64_t>(1, (reg[5] & 0x1F) + (int64_t{reg[4]} + 1) * rows_per_char);
  const int64_t vsync_line = int64_t{reg[7]} * rows_per_char;
  uint8_t* const pixels = frame.pixels.data();

  // Border: each row pair takes the border its scan line started with.
  bool have_previous = false;
  uint8_t previous_border = 0;
  for (int y = 0; y < FRAME_HEIGHT; y += 2) {
    const int64_t line = positive_mod(y / 2 + vsync_line + FIRST_SHOWN_LINE, total_lines);
    const uint8_t border = line < RECORDED_LINES
                               ? machine.line_attributes[static_cast<size_t>(line)].border
                               : machine.border;
    uint8_t* row = pixels + static_cast<size_t>(y) * FRAME_ROW_BYTES;
    const bool same_colour = have_previous && (border & 0x1F) == (previous_border & 0x1F);
    if (same_colour) {
      std::memcpy(row, row - FRAME_ROW_BYTES, FRAME_ROW_BYTES);
    } else {
      fill_row(row, hardware_colour_rgb(border));
    }
    std::memcpy(row + FRAME_ROW_BYTES, row, FRAME_ROW_BYTES);
    have_previous = true;
    previous_border = border;
  }

  const uint32_t chars_per_line = reg[1];
  const uint32_t char_rows = reg[6];
  if (chars_per_line == 0 || char_rows == 0) return;

  // Column of each displayed character; R1 is a byte, so 256 entries cover
  // every register value without allocating.
  std::array<int, 256> char_x{};
  const int64_t chars_per_total = int64_t{reg[0]} + 1;
  for (uint32_t c = 0; c < chars_per_line; ++c) {
    char_x[c] = static_cast<int>(positive_mod(int64_t{c} - reg[2], chars_per_total)) * CHAR_COLUMNS -
                LEFT_HIDDEN_COLUMNS;
  }

  const uint8_t* const ram = machine.memory.ram.data();
  const uint32_t ma0 = uint32_t{reg[12]} * 256 + reg[13];
  BytePixels byte_pixels;
  for (uint32_t r = 0; r < char_rows; ++r) {
    for (int64_t ra = 0; ra < rows_per_char; ++ra) {
      const int64_t line = int64_t{r} * rows_per_char + ra;
      // Rows at or past the vertical total never reach the screen: the 6845
      // starts the next frame first. Drawing them would paint over the top of
      // the frame with rows the beam never shows.
      if (line >= total_lines) continue;
      const int64_t m = positive_mod(line - vsync_line, total_lines);
      if (m < FIRST_SHOWN_LINE || m > LAST_SHOWN_LINE) continue;
      const auto y = static_cast<size_t>(2 * m - 2 * FIRST_SHOWN_LINE);

      const bool recorded = line < RECORDED_LINES;
      const auto index = static_cast<size_t>(line);
      const uint8_t mode = recorded ? machine.line_attributes[index].mode : machine.screen_mode;
      const std::array<uint8_t, 16>& inks =
          recorded ? machine.line_attributes[index].inks : machine.inks;
      prepare_byte_pixels(byte_pixels, static_cast<uint8_t>(mode & 3), inks);

      // Bytes the beam captured win; past the end of the capture (the line
      // was not finished, or nothing was captured) video RAM stands in.
      const uint8_t* captured = nullptr;
      size_t captured_bytes = 0;
      if (recorded) {
        captured = machine.line_bytes[index].data();
        captured_bytes = machine.line_bytes[index].size();
      }

      uint8_t* const row = pixels + y * FRAME_ROW_BYTES;
      const uint32_t row_ma = ma0 + r * chars_per_line;
      for (uint32_t c = 0; c < chars_per_line; ++c) {
        const uint16_t address = video_address(row_ma + c, static_cast<uint32_t>(ra));
        for (uint32_t i = 0; i < 2; ++i) {
          const int x = char_x[c] + static_cast<int>(i) * BYTE_COLUMNS;
          // Characters sit on 16-column steps and 800 is a multiple of 16,
          // so a byte is either wholly on the picture or wholly off it.
          if (x < 0 || x + BYTE_COLUMNS > FRAME_WIDTH) continue;
          const size_t k = 2 * size_t{c} + i;
          // `address` is even, so address + 1 stays inside the 64 KB.
          const uint8_t b = k < captured_bytes ? captured[k] : ram[address + i];
          std::memcpy(row + static_cast<size_t>(x) * FRAME_BYTES_PER_PIXEL,
                      byte_pixels.pixels[b].data(), BYTE_PIXEL_BYTES);
        }
      }
      std::memcpy(row + FRAME_ROW_BYTES, row, FRAME_ROW_BYTES);
    }
  }
}

}  // namespace corvina::test
