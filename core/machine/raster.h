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

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/chips/crtc.h"
#include "core/chips/memory.h"
#include "core/machine/machine.h"

namespace corvina {

inline constexpr uint32_t TSTATES_PER_LINE = 256;

// T-states one character lasts, by R0: 256 / (R0 + 1), at least 1.
inline constexpr std::array<uint16_t, 256> CHARACTER_TSTATES = [] {
  std::array<uint16_t, 256> table{};
  for (uint32_t r0 = 0; r0 < 256; ++r0) table[r0] = static_cast<uint16_t>(TSTATES_PER_LINE / (r0 + 1));
  return table;
}();

// Characters the beam has passed on the current line after `accumulated`
// T-states of it (more than a line counts as the whole line).
inline uint32_t chars_due(const Crtc& crtc, uint32_t accumulated) {
  const uint32_t tstates = accumulated < TSTATES_PER_LINE ? accumulated : TSTATES_PER_LINE;
  const uint32_t per_char = CHARACTER_TSTATES[crtc.registers[0]];
  // Every step of a displayed line gets here; the usual widths are powers
  // of two, and a shift is much cheaper than a division.
  if ((per_char & (per_char - 1)) == 0) return tstates >> std::countr_zero(per_char);
  return tstates / per_char;
}

// Appends to `line` the screen bytes of the characters from those it already
// holds up to `chars_due` (at most R1), while the CRTC is in a displayed row.
void capture_line_bytes(const Crtc& crtc, const Memory& memory, std::vector<uint8_t>& line, uint32_t chars_due);

// The whole-line part of advance_scan_lines, for an accumulator of 256 or
// more.
void advance_whole_lines(Machine& machine);

// Turns a step's rounded T-states into scan lines: line capture, the vertical
// counters and VSYNC, the per-line records, the frame statistics, PPI port B's
// VSYNC bit and the interrupt counter. Sets frame_done when VSYNC starts.
// Runs after every single step and after every run of instructions (then
// mostly with the line's end), so the common case of a single step (no new
// character due, no line completed) is a few inline comparisons.
inline void advance_scan_lines(Machine& machine, uint32_t tstates) {
  machine.line_accumulator += tstates;
  const Crtc& crtc = machine.crtc;
  const uint32_t displayed = crtc.registers[1];
  if (crtc.line < RECORDED_LINES && displayed != 0 && crtc.char_row < crtc.registers[6]) {
    std::vector<uint8_t>& line = machine.line_bytes[crtc.line];
    const auto held = static_cast<uint32_t>(line.size() / 2);
    const uint32_t passed = machine.line_accumulator < TSTATES_PER_LINE ? machine.line_accumulator : TSTATES_PER_LINE;
    if (held < displayed && passed >= (held + 1) * CHARACTER_TSTATES[crtc.registers[0]]) {
      capture_line_bytes(crtc, machine.memory, line, chars_due(crtc, machine.line_accumulator));
    }
  }
  if (machine.line_accumulator >= TSTATES_PER_LINE) advance_whole_lines(machine);
}

// The RAM offsets (in the base 64 KB) that the beam still has to read on the
// current line: a CPU write there must let the capture catch up first, or the
// line would show the new byte where the beam had already read the old one.
// An empty window (span 0) when nothing is left to capture on this line.
struct CaptureWindow {
  uint32_t first = 0;
  uint32_t span = 0;
};
CaptureWindow pending_capture_window(const Machine& machine);

// Captures what the beam has passed `tstates` after line_accumulator on the
// current line, without moving the accumulator; line_accumulator + tstates
// stays below a whole line.
void capture_to(Machine& machine, uint32_t tstates);

// Raises the Z80's maskable interrupt from the gate array; the data bus reads
// 0xFF during the acknowledge (RST 38h in IM 0, the vector's low byte in IM 2).
void request_interrupt(Machine& machine);

}  // namespace corvina
