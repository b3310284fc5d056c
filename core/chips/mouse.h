// A mouse interface of this emulator's own at ports FC00-FC02 (no CPC
// hardware standard): FC00 and FC01 read the X and Y movement since the last
// read, clamped to -128..127, FC02 the buttons; all read 0xFF while the
// interface is switched off. The front end accumulates host motion here
// between emulation slices.
#pragma once

#include <cstdint>

namespace corvina {

struct MouseState {
  int32_t dx = 0;           // host pixels since the last read of FC00
  int32_t dy = 0;           // host pixels since the last read of FC01
  uint8_t buttons = 0;      // bit 0 left, bit 1 right, bit 2 middle (1 = held)
  uint8_t enabled = 0;      // interface present
};

}  // namespace corvina
