#include "core/machine/raster.h"

#include <cstring>

#include "core/machine/machine.h"

namespace corvina {
namespace {

constexpr uint32_t INTERRUPT_LINES = 52;
// Lines after a VSYNC start at which the gate array resynchronises its count.
constexpr uint8_t VSYNC_RESYNC_LINES = 2;
// At the resynchronisation a count this far on still gets its interrupt.
constexpr uint32_t RESYNC_INTERRUPT_THRESHOLD = 32;
constexpr uint8_t VSYNC_HEIGHT_WHEN_ZERO = 16;

// The vertical counters for one new scan line; returns whether a VSYNC may
// start on it (not inside the vertical-total-adjust lines).
bool advance_vertical_counters(Crtc& crtc) {
  const uint8_t max_raster = crtc.registers[9] & 0x1F;
  const uint8_t adjust_lines = crtc.registers[5] & 0x1F;
  if (crtc.adjust_counter != 0) {
    --crtc.adjust_counter;
    if (crtc.adjust_counter != 0) return false;
    crtc.char_row = 0;
    crtc.raster = 0;
    crtc.line = 0;
    return true;
  }
  if (crtc.raster < max_raster) {
    ++crtc.raster;
    return true;
  }
  crtc.raster = 0;
  if (crtc.char_row < crtc.registers[4]) {
    ++crtc.char_row;
    return true;
  }
  if (adjust_lines != 0) {
    crtc.adjust_counter = adjust_lines;
    ++crtc.char_row;
    return false;
  }
  crtc.char_row = 0;
  crtc.line = 0;
  return true;
}

void count_interrupt_line(Machine& machine, bool vsync_start) {
  const uint32_t next = machine.interrupt_line_counter + 1;
  const bool wrapped = next >= INTERRUPT_LINES;
  machine.interrupt_line_counter = wrapped ? 0 : next;
  if (vsync_start) {
    machine.vsync_interrupt_delay = VSYNC_RESYNC_LINES;
    if (wrapped) request_interrupt(machine);
    return;
  }
  if (machine.vsync_interrupt_delay != 0) {
    --machine.vsync_interrupt_delay;
    if (machine.vsync_interrupt_delay == 0) {
      if (wrapped || machine.interrupt_line_counter >= RESYNC_INTERRUPT_THRESHOLD) request_interrupt(machine);
      machine.interrupt_line_counter = 0;
      return;
    }
  }
  if (wrapped) request_interrupt(machine);
}

// One whole scan line has passed.
void advance_one_line(Machine& machine) {
  Crtc& crtc = machine.crtc;
  machine.line_accumulator -= TSTATES_PER_LINE;
  ++crtc.line;

  const bool check = advance_vertical_counters(crtc);

  uint8_t vsync_left = 0;
  if (crtc.vsync_counter != 0) vsync_left = --crtc.vsync_counter;
  const bool vsync_start = check && crtc.raster == 0 && crtc.char_row == crtc.registers[7];
  if (vsync_start) {
    const uint8_t height = static_cast<uint8_t>(crtc.registers[3] >> 4);
    crtc.vsync_counter = height != 0 ? height : VSYNC_HEIGHT_WHEN_ZERO;
    vsync_left = 1;
  }
  crtc.vsync_active = vsync_left != 0 ? 1 : 0;

  machine.video_line = crtc.line;
  ++machine.lines_since_vsync;
  if (vsync_start) {
    machine.frame_done = 1;
    machine.lines_per_frame = machine.lines_since_vsync;
    machine.lines_since_vsync = 0;
    machine.interrupts_per_frame = machine.interrupts_this_frame;
    machine.interrupts_this_frame = 0;
  }

  if (crtc.line < RECORDED_LINES) {
    machine.line_attributes[crtc.line] = LineAttributes{machine.screen_mode, machine.inks, machine.border};
    std::vector<uint8_t>& bytes = machine.line_bytes[crtc.line];
    bytes.clear();  // keeps its capacity: no allocation once every line has been seen
    capture_line_bytes(crtc, machine.memory, bytes, chars_due(crtc, machine.line_accumulator));
  }

  // Bit 0 is the CRTC's VSYNC; bit 1 is a board link that always reads 1.
  machine.ppi.port_b = static_cast<uint8_t>((machine.ppi.port_b & 0xFC) | crtc.vsync_active | 0x02);

  count_interrupt_line(machine, vsync_start);
}

}  // namespace

void capture_line_bytes(const Crtc& crtc, const Memory& memory, std::vector<uint8_t>& line, uint32_t chars_due) {
  const uint32_t displayed = crtc.registers[1];
  if (displayed == 0 || crtc.char_row >= crtc.registers[6]) return;
  const uint32_t wanted = chars_due < displayed ? chars_due : displayed;
  const auto held = static_cast<uint32_t>(line.size() / 2);
  if (wanted <= held) return;
  // Within the capacity reserved for the longest line (reset_line_tables):
  // no allocation, and the bytes go straight into place.
  line.resize(size_t{wanted} * 2);
  uint8_t* out = line.data() + size_t{held} * 2;
  const uint8_t* ram = memory.ram.data();  // pages 0-3: the gate array fetches from the base 64 KB
  const uint32_t start = uint32_t{crtc.registers[12]} * 256 + crtc.registers[13];
  const uint32_t first_ma = start + uint32_t{crtc.char_row} * displayed + held;
  const uint32_t last_ma = first_ma + (wanted - 1 - held);
  const uint32_t raster_bits = (uint32_t{crtc.raster} & 7) << 11;
  // MA13-12 pick the 16 KB page, RA2-0 the 2 KB block, MA9-0 the word.
  const auto address_of = [raster_bits](uint32_t ma) {
    return ((ma & 0x3000) << 2) | raster_bits | ((ma & 0x3FF) << 1);
  };
  if ((first_ma & ~0x3FFU) == (last_ma & ~0x3FFU)) {
    // One 1 KB block of MA: the bytes lie side by side in RAM.
    std::memcpy(out, ram + address_of(first_ma), size_t{wanted - held} * 2);
    return;
  }
  for (uint32_t ma = first_ma; ma <= last_ma; ++ma) {
    const uint32_t address = address_of(ma);
    *out++ = ram[address & 0xFFFF];
    *out++ = ram[(address + 1) & 0xFFFF];
  }
}

CaptureWindow pending_capture_window(const Machine& machine) {
  const Crtc& crtc = machine.crtc;
  const uint32_t displayed = crtc.registers[1];
  if (crtc.line >= RECORDED_LINES || displayed == 0 || crtc.char_row >= crtc.registers[6]) return {};
  const auto held = static_cast<uint32_t>(machine.line_bytes[crtc.line].size() / 2);
  if (held >= displayed) return {};
  const uint32_t start = uint32_t{crtc.registers[12]} * 256 + crtc.registers[13];
  const uint32_t first_ma = start + uint32_t{crtc.char_row} * displayed + held;
  const uint32_t last_ma = first_ma + (displayed - 1 - held);
  // Within one 1 KB block of MA the line's bytes are consecutive; a line
  // that wraps a block's end is watched whole.
  if ((first_ma & ~0x3FFU) != (last_ma & ~0x3FFU)) return {0, 0x10000};
  const uint32_t raster_bits = (uint32_t{crtc.raster} & 7) << 11;
  const uint32_t first = ((first_ma & 0x3000) << 2) | raster_bits | ((first_ma & 0x3FF) << 1);
  const uint32_t last = ((last_ma & 0x3000) << 2) | raster_bits | ((last_ma & 0x3FF) << 1);
  return {first, last + 2 - first};
}

void capture_to(Machine& machine, uint32_t tstates) {
  const Crtc& crtc = machine.crtc;
  if (crtc.line >= RECORDED_LINES) return;
  capture_line_bytes(crtc, machine.memory, machine.line_bytes[crtc.line],
                     chars_due(crtc, machine.line_accumulator + tstates));
}

void advance_whole_lines(Machine& machine) {
  while (machine.line_accumulator >= TSTATES_PER_LINE) advance_one_line(machine);
}

void request_interrupt(Machine& machine) {
  machine.interrupt_requested = 1;
  machine.cpu.int_pending = 1;
  machine.cpu.data_bus = 0xFF;
  ++machine.interrupts_this_frame;
}

}  // namespace corvina
