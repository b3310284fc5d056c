// The CPC's raster timing: the 6845's vertical counters and VSYNC, and the
// gate array's interrupt counter, driven by the T-states of each machine step.
//
// One scan line is 256 T-states (64 us). The gate array counts the CRTC's
// horizontal syncs and raises the Z80's interrupt every 52 lines; two lines
// after each VSYNC start it resynchronises that count (raising an interrupt
// early when 32 or more lines have passed since the last one), which is what
// keeps the firmware's six interrupts per frame locked to the picture.
//
// Per scan line it records the gate-array state the renderer needs
// (LineAttributes) and captures, as the beam passes, the screen bytes that the
// line shows (two per character, from the first 64 KB of RAM, whatever the
// CPU's paging). Horizontal position within a line is not modelled beyond
// that capture; nor are HSYNC width, interlace and the differences between
// CRTC types.
#pragma once

#include <cstdint>
#include <vector>

#include "core/crtc.h"
#include "core/memory.h"

namespace corvina {

struct Machine;

inline constexpr uint32_t TSTATES_PER_LINE = 256;

// Characters the beam has passed on the current line after `accumulated`
// T-states of it (more than a line counts as the whole line).
inline uint32_t chars_due(const Crtc& crtc, uint32_t accumulated) {
  const uint32_t tstates = accumulated < TSTATES_PER_LINE ? accumulated : TSTATES_PER_LINE;
  // R0 + 1 is 1-256, so the divisor is at least 1.
  return tstates / (TSTATES_PER_LINE / (uint32_t{crtc.registers[0]} + 1));
}

// Appends to `line` the screen bytes of the characters from those it already
// holds up to `chars_due` (at most R1), while the CRTC is in a displayed row.
void capture_line_bytes(const Crtc& crtc, const Memory& memory, std::vector<uint8_t>& line, uint32_t chars_due);

// Turns a step's rounded T-states into scan lines: line capture, the vertical
// counters and VSYNC, the per-line records, the frame statistics, PPI port B's
// VSYNC bit and the interrupt counter. Sets frame_done when VSYNC starts.
void advance_scan_lines(Machine& machine, uint32_t tstates);

// Raises the Z80's maskable interrupt from the gate array; the data bus reads
// 0xFF during the acknowledge (RST 38h in IM 0, the vector's low byte in IM 2).
void request_interrupt(Machine& machine);

}  // namespace corvina
