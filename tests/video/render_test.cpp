#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/config.h"
#include "core/machine/machine.h"
#include "core/machine/video.h"
#include "frame_check.h"

namespace corvina {
namespace {

using test::ExpectedPixel;

// Colours written out from the gate array's documented levels, so the
// expectations do not lean on the palette under test.
constexpr Rgb kBrightMagenta{255, 0, 255};  // hardware 13, the power-on colour
constexpr Rgb kBlack{0, 0, 0};              // hardware 20
constexpr Rgb kBrightWhite{255, 255, 255};  // hardware 11
constexpr Rgb kBrightRed{255, 0, 0};        // hardware 12
constexpr Rgb kBrightYellow{255, 255, 0};   // hardware 10
constexpr Rgb kBrightBlue{0, 0, 255};       // hardware 21

// Sixteen hardware colours that all look different, for pens 0-15.
constexpr std::array<uint8_t, 16> kDistinctInks = {20, 4,  21, 28, 24, 29, 12, 5,
                                                   13, 22, 6,  23, 30, 0,  31, 14};
constexpr uint8_t kLimeBorder = 26;  // not among kDistinctInks
constexpr Rgb kLime{128, 255, 0};

Machine power_on_machine() { return build_machine_from_config(Config{}); }

void set_gate_array(Machine& machine, uint8_t mode, const std::array<uint8_t, 16>& inks,
                    uint8_t border) {
  machine.screen_mode = mode;
  machine.inks = inks;
  machine.border = border;
  for (LineAttributes& line : machine.line_attributes) line = LineAttributes{mode, inks, border};
}

void fill_video_ram(Machine& machine, const std::function<uint8_t(uint32_t)>& byte_at) {
  for (uint32_t address = 0; address < 0x10000; ++address) machine.memory.ram[address] = byte_at(address);
}

// Varied bytes: every value shows up on every line, neighbours differ.
uint8_t pattern_byte(uint32_t address) {
  return static_cast<uint8_t>(address * 37 + (address >> 8) * 11 + (address >> 11));
}

// The firmware's standard screen (R1 = 40, R12/R13 = 0x3000): scan line n
// of the 200 sits at C000 + (n / 8) x 80 + (n mod 8) x 0x800, 80 bytes long.
uint16_t standard_line_address(int line) {
  return static_cast<uint16_t>(0xC000 + (line / 8) * 80 + (line % 8) * 0x800);
}

// Where a picture pixel falls in a 640 x 400 display area whose top left is
// (left, top): the scan line (0-199), the byte within the line (0-79) and the
// picture pixel within the byte's eight.
struct AreaPixel {
  int line;
  int byte;
  int pixel;
};

std::optional<AreaPixel> area_pixel(int x, int y, int left, int top) {
  if (x < left || x >= left + 640 || y < top || y >= top + 400) return std::nullopt;
  return AreaPixel{(y - top) / 2, (x - left) / 8, (x - left) % 8};
}

// The gate array's pixel bit orders, from the CPC hardware documentation:
// pen bits of each CPC pixel in a byte, least significant pen bit first.
int pen_from_bits(uint8_t b, std::initializer_list<int> bits) {
  int pen = 0;
  int weight = 1;
  for (int n : bits) {
    pen += ((b >> n) & 1) * weight;
    weight *= 2;
  }
  return pen;
}

int documented_pen(int mode, uint8_t b, int picture_pixel) {
  switch (mode) {
    case 0:  // 2 pixels of 4 picture pixels
      return picture_pixel < 4 ? pen_from_bits(b, {7, 3, 5, 1}) : pen_from_bits(b, {6, 2, 4, 0});
    case 1: {  // 4 pixels of 2 picture pixels
      const int k = picture_pixel / 2;
      return pen_from_bits(b, {7 - k, 3 - k});
    }
    case 2:  // 8 pixels of 1 picture pixel
      return pen_from_bits(b, {7 - picture_pixel});
    default:  // 3: mode 0's width, pens 0-3 only
      return picture_pixel < 4 ? pen_from_bits(b, {7, 3}) : pen_from_bits(b, {6, 2});
  }
}

Rgb pen_rgb(const std::array<uint8_t, 16>& inks, int pen) { return hardware_colour_rgb(inks[pen]); }

TEST(FrameRendering, ModesFollowTheGateArrayBitOrders) {
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    Machine machine = power_on_machine();
    set_gate_array(machine, static_cast<uint8_t>(mode), kDistinctInks, kLimeBorder);
    fill_video_ram(machine, pattern_byte);
    FrameBuffer frame;
    render_screen(machine, frame);
    test::expect_frame(
        frame,
        [&](int x, int y) {
          const auto at = area_pixel(x, y, 80, 100);
          if (!at) return kLime;
          const uint8_t b = pattern_byte(standard_line_address(at->line) + static_cast<uint32_t>(at->byte));
          return pen_rgb(kDistinctInks, documented_pen(mode, b, at->pixel));
        },
        "mode_" + std::to_string(mode));
  }
}

// A mode per line, as a program switching modes on the raster would leave
// them: each line decodes with its own mode.
TEST(FrameRendering, EachLineDecodesInItsOwnMode) {
  Machine machine = power_on_machine();
  set_gate_array(machine, 1, kDistinctInks, kLimeBorder);
  for (int line = 0; line < 200; ++line) machine.line_attributes[line].mode = static_cast<uint8_t>(line % 4);
  fill_video_ram(machine, pattern_byte);
  FrameBuffer frame;
  render_screen(machine, frame);
  test::expect_frame(
      frame,
      [&](int x, int y) {
        const auto at = area_pixel(x, y, 80, 100);
        if (!at) return kLime;
        const uint8_t b = pattern_byte(standard_line_address(at->line) + static_cast<uint32_t>(at->byte));
        return pen_rgb(kDistinctInks, documented_pen(at->line % 4, b, at->pixel));
      },
      "mode_per_line");
}

struct RenderCase {
  const char* name;
  std::function<void(Machine&)> prepare;
  ExpectedPixel expected;
};

// Mode 2 with pen 0 black and pen 1 bright white: a byte reads as its bits.
constexpr std::array<uint8_t, 16> kMonoInks = {20, 11, 20, 20, 20, 20, 20, 20,
                                               20, 20, 20, 20, 20, 20, 20, 20};

Rgb mono_pixel(uint8_t b, int picture_pixel) {
  return ((b >> (7 - picture_pixel)) & 1) != 0 ? kBrightWhite : kBlack;
}

std::vector<RenderCase> edge_cases() {
  std::vector<RenderCase> cases;
  cases.push_back({"power-on state with RAM zero is all hardware colour 13",
                   [](Machine&) {}, [](int, int) { return kBrightMagenta; }});

  cases.push_back({"border change on scan line 100 only",
                   [](Machine& m) { m.line_attributes[100].border = 20; },
                   [](int x, int y) {
                     // Line 100 is display line 100: rows 100 + 2 x 100.
                     const bool border_column = x < 80 || x >= 720;
                     return (y == 300 || y == 301) && border_column ? kBlack : kBrightMagenta;
                   }});

  cases.push_back({"border change on a line below the display",
                   [](Machine& m) { m.line_attributes[220].border = 12; },
                   [](int, int y) {
                     // (220 - 240) mod 312 = 292 lines after VSYNC: row 2 x 292 - 44.
                     return y == 540 || y == 541 ? kBrightRed : kBrightMagenta;
                   }});

  const auto full_screen_of_pen_1 = [](Machine& m) {
    set_gate_array(m, 2, kMonoInks, 13);
    fill_video_ram(m, [](uint32_t) { return uint8_t{0xFF}; });
  };
  cases.push_back({"R1 = 0 shows only border",
                   [=](Machine& m) {
                     full_screen_of_pen_1(m);
                     m.crtc.registers[1] = 0;
                   },
                   [](int, int) { return kBrightMagenta; }});
  cases.push_back({"R6 = 0 shows only border",
                   [=](Machine& m) {
                     full_screen_of_pen_1(m);
                     m.crtc.registers[6] = 0;
                   },
                   [](int, int) { return kBrightMagenta; }});

  cases.push_back({"R2 = 50 moves the display area 64 columns left",
                   [](Machine& m) {
                     set_gate_array(m, 2, kMonoInks, 13);
                     fill_video_ram(m, pattern_byte);
                     m.crtc.registers[2] = 50;
                   },
                   [](int x, int y) {
                     const auto at = area_pixel(x, y, 16, 100);
                     if (!at) return kBrightMagenta;
                     return mono_pixel(pattern_byte(standard_line_address(at->line) + static_cast<uint32_t>(at->byte)),
                                       at->pixel);
                   }});

  cases.push_back({"R7 = 0 puts the picture's first line 22 lines into the screen",
                   [=](Machine& m) {
                     full_screen_of_pen_1(m);
                     m.crtc.registers[7] = 0;
                   },
                   [](int x, int y) {
                     // Display lines 22-199 land on rows 0-355.
                     return x >= 80 && x < 720 && y < 356 ? kBrightWhite : kBrightMagenta;
                   }});

  cases.push_back({"ink change in the middle of the frame",
                   [](Machine& m) {
                     std::array<uint8_t, 16> inks = kMonoInks;
                     inks[3] = 10;
                     set_gate_array(m, 1, inks, 13);
                     for (int line = 100; line < 512; ++line) m.line_attributes[line].inks[3] = 21;
                     m.inks[3] = 18;  // the current ink: no recorded line uses it
                     fill_video_ram(m, [](uint32_t) { return uint8_t{0xFF}; });  // pen 3 in mode 1
                   },
                   [](int x, int y) {
                     const auto at = area_pixel(x, y, 80, 100);
                     if (!at) return kBrightMagenta;
                     return at->line < 100 ? kBrightYellow : kBrightBlue;
                   }});

  // Line 50 was captured before the program overwrote the screen; line 60
  // only for its first five characters; every other line has no capture and
  // shows RAM as it is now.
  cases.push_back({"captured bytes win over RAM, RAM fills the rest",
                   [](Machine& m) {
                     set_gate_array(m, 2, kMonoInks, 13);
                     fill_video_ram(m, [](uint32_t) { return uint8_t{0xF0}; });
                     m.line_bytes[50].assign(80, 0x0F);
                     m.line_bytes[60].assign(10, 0xAA);
                   },
                   [](int x, int y) {
                     const auto at = area_pixel(x, y, 80, 100);
                     if (!at) return kBrightMagenta;
                     uint8_t b = 0xF0;
                     if (at->line == 50) b = 0x0F;
                     if (at->line == 60 && at->byte < 10) b = 0xAA;
                     return mono_pixel(b, at->pixel);
                   }});

  // 70 rows of 8 lines: display lines 262-559 are on screen, and lines from
  // 512 on were never recorded, so they take the gate array's current state.
  cases.push_back({"lines past 512 use the current gate-array state",
                   [](Machine& m) {
                     set_gate_array(m, 2, kMonoInks, 13);
                     m.inks[1] = 12;
                     m.border = 20;
                     m.crtc.registers[4] = 70;
                     m.crtc.registers[6] = 70;
                     fill_video_ram(m, [](uint32_t) { return uint8_t{0xFF}; });
                   },
                   [](int x, int y) {
                     const bool area_column = x >= 80 && x < 720;
                     // Row y shows line y / 2 + 262; line 512 is on row 500.
                     if (y >= 596) return kBlack;  // lines 560-561: border, current
                     if (!area_column) return y >= 500 ? kBlack : kBrightMagenta;
                     return y >= 500 ? kBrightRed : kBrightWhite;
                   }});

  // R6 = 50 with 39 rows per frame: the 6845 restarts the frame before rows
  // 39-49, so they never show, even where stale captures exist for them.
  cases.push_back({"rows past the vertical total are not drawn",
                   [](Machine& m) {
                     set_gate_array(m, 2, kMonoInks, 13);
                     m.crtc.registers[6] = 50;
                     for (int line = 312; line < 400; ++line) m.line_bytes[line].assign(80, 0xFF);
                   },
                   [](int x, int y) {
                     // Every line but the 22 from VSYNC on is a display line;
                     // rows 580-599 show lines 240-249, which are hidden.
                     return x >= 80 && x < 720 && y < 580 ? kBlack : kBrightMagenta;
                   }});

  // 32 characters per line with HSYNC at 20: character c lands on column
  // block (c - 20) mod 32 - 13, so characters 1-19 fill columns 0-303 and
  // characters 33-39 come round again on blocks 0-6 and, drawn later, win.
  cases.push_back({"R0 = 31 wraps characters past the horizontal total",
                   [](Machine& m) {
                     set_gate_array(m, 2, kMonoInks, 13);
                     m.crtc.registers[0] = 31;
                     m.crtc.registers[2] = 20;
                     fill_video_ram(m, pattern_byte);
                   },
                   [](int x, int y) {
                     const int block = x / 16;
                     if (y < 100 || y >= 500 || block >= 19) return kBrightMagenta;
                     const int character = block <= 6 ? block + 33 : block + 1;
                     const int line = (y - 100) / 2;
                     const int byte = 2 * character + (x % 16) / 8;
                     return mono_pixel(pattern_byte(standard_line_address(line) + static_cast<uint32_t>(byte)),
                                       x % 8);
                   }});
  return cases;
}

TEST(FrameRendering, EdgeCases) {
  for (const RenderCase& render_case : edge_cases()) {
    SCOPED_TRACE(render_case.name);
    Machine machine = power_on_machine();
    render_case.prepare(machine);
    FrameBuffer frame;
    render_screen(machine, frame);
    test::expect_frame(frame, render_case.expected, render_case.name);
  }
}

// Every pixel is written on every call: a frame full of leftovers from a
// previous picture comes out the same as a fresh one.
TEST(FrameRendering, OverwritesTheWholeFrame) {
  Machine machine = power_on_machine();
  set_gate_array(machine, 1, kDistinctInks, kLimeBorder);
  fill_video_ram(machine, pattern_byte);
  FrameBuffer fresh;
  render_screen(machine, fresh);
  FrameBuffer reused;
  std::fill(reused.pixels.begin(), reused.pixels.end(), uint8_t{0x5A});
  render_screen(machine, reused);
  EXPECT_TRUE(fresh.pixels == reused.pixels);
}

}  // namespace
}  // namespace corvina
