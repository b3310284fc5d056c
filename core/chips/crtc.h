// The CPC's video timing: a 6845 CRTC and the per-line gate-array state.
//
// The 6845 counts characters, scan lines and character rows, produces VSYNC
// and generates video addresses; the gate array counts its horizontal syncs
// and raises the Z80's interrupt every 52 scan lines. Here a scan line is a
// unit of 256 T-states (64 us): the vertical counters, VSYNC and the interrupt
// counter run per line, and the screen bytes a line shows are captured as the
// beam passes.
//
// Modelled: R0-R17 as written (no masking), the register select latch, the
// vertical character-row and raster counters, vertical total adjust and the
// VSYNC counter. Not modelled: horizontal timing within a line beyond the
// byte capture, HSYNC width, the cursor and the light pen (R14-R17 are only
// stored and read back), and the differences between CRTC types 0-4.
#pragma once

#include <array>
#include <cstdint>

namespace corvina {

inline constexpr uint32_t CRTC_REGISTER_COUNT = 18;

// Power-on register values: the firmware's standard 50 Hz screen (64
// characters per line, 40 shown, 39 rows of 8 lines, VSYNC at row 30).
inline constexpr std::array<uint8_t, CRTC_REGISTER_COUNT> CRTC_POWER_ON_REGISTERS = {
    63, 40, 46, 142, 38, 0, 25, 30, 0, 7, 0, 0, 48, 0, 0, 0, 0, 0};

struct Crtc {
  uint32_t line = 0;  // scan line within the frame, 0 at the frame's start
  std::array<uint8_t, CRTC_REGISTER_COUNT> registers = CRTC_POWER_ON_REGISTERS;
  uint8_t selected_register = 0;  // 0-31, through the select port
  uint8_t char_row = 0;           // vertical character-row counter
  uint8_t raster = 0;             // scan line within the character row
  uint8_t vsync_counter = 0;      // VSYNC lines still to come
  uint8_t adjust_counter = 0;     // vertical-total-adjust lines still to come
  uint8_t vsync_active = 0;       // VSYNC output, mirrored in PPI port B bit 0
};

// Power-on gate-array colours: every pen and the border show hardware colour
// 13 (bright magenta) until the firmware sets its palette.
inline constexpr uint8_t POWER_ON_INK = 13;
inline constexpr uint8_t POWER_ON_SCREEN_MODE = 1;
inline constexpr std::array<uint8_t, 16> POWER_ON_INKS = {13, 13, 13, 13, 13, 13, 13, 13,
                                                          13, 13, 13, 13, 13, 13, 13, 13};

// The gate-array state that one raster line started with; the renderer draws
// the line with it.
struct LineAttributes {
  uint8_t mode = POWER_ON_SCREEN_MODE;  // screen mode 0-3
  std::array<uint8_t, 16> inks = POWER_ON_INKS;  // hardware colours of pens 0-15
  uint8_t border = POWER_ON_INK;

  friend bool operator==(const LineAttributes&, const LineAttributes&) = default;
};

inline constexpr uint32_t RECORDED_LINES = 512;  // lines 512 and above are not recorded
// Screen bytes one line can show: two per character, R1 at most 255.
inline constexpr uint32_t MAX_LINE_BYTES = 2 * 255;

}  // namespace corvina
