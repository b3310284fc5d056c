// CRTC and gate-array raster timing: frame length, VSYNC, the 52-line
// interrupt counter with its VSYNC resynchronisation, and the line capture.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/machine/machine.h"
#include "core/machine/raster.h"
#include "core/machine/step.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

using test::program_machine;

// What a run of whole scan lines showed.
struct FrameRecord {
  std::vector<uint32_t> vsync_start_lines;  // line index (from the run's start) of each VSYNC start
  std::vector<uint32_t> vsync_lengths;      // lines VSYNC stayed active, per VSYNC
};

// Advances one whole line per iteration and records each line, by its index, in which a VSYNC
// began; active VSYNC lines before the first start go uncounted, since no length entry exists yet.
FrameRecord run_lines(Machine& machine, uint32_t lines) {
  FrameRecord record;
  for (uint32_t i = 0; i < lines; ++i) {
    // Cleared each line so a nonzero value after the advance means VSYNC started within this very
    // line.
    machine.frame_done = 0;
    advance_scan_lines(machine, TSTATES_PER_LINE);
    if (machine.frame_done != 0) {
      record.vsync_start_lines.push_back(i);
      record.vsync_lengths.push_back(0);
    }
    // The start line counts too, so a VSYNC active on its start line and the seven after it
    // records 8.
    if (machine.crtc.vsync_active != 0 && !record.vsync_lengths.empty()) ++record.vsync_lengths.back();
    // Bit 0 of PPI port B must mirror the CRTC's VSYNC after every line.
    EXPECT_EQ(machine.ppi.port_b & 1, machine.crtc.vsync_active);
  }
  return record;
}

// setup is null for the power-on registers; lines_per_frame is both the expected gap between VSYNC
// starts and the machine's own count.
struct RegisterCase {
  const char* name;
  std::function<void(Crtc&)> setup;
  uint32_t lines_per_frame;
  uint32_t vsync_lines;
};

// The cases fit (R4 + 1) rows of 8 lines plus R5 adjust lines: power-on gives 39 × 8 = 312, R4 =
// 37 gives 38 × 8 = 304, and R5 = 0xE2 counts as 2 for 314.
TEST(Raster, FrameLengthAndVsyncFollowTheRegisters) {
  const std::vector<RegisterCase> cases = {
      {"power-on registers", nullptr, 312, 8},
      {"R5 = 2 adds two adjust lines", [](Crtc& c) { c.registers[5] = 2; }, 314, 8},
      {"R5 bits 7-5 ignored", [](Crtc& c) { c.registers[5] = 0xE2; }, 314, 8},
      {"R3 VSYNC height 0 means 16", [](Crtc& c) { c.registers[3] = 0x0E; }, 312, 16},
      {"R3 VSYNC height 4", [](Crtc& c) { c.registers[3] = 0x4E; }, 312, 4},
      {"R9 = 0x27 counts as 7", [](Crtc& c) { c.registers[9] = 0x27; }, 312, 8},
      {"R4 = 37", [](Crtc& c) { c.registers[4] = 37; }, 304, 8},
  };
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine = program_machine({});
    if (c.setup) c.setup(machine.crtc);
    // 960 lines hold three VSYNC starts even at 314 lines a frame: the first after 240 lines, the
    // third 2 × 314 later, at index 867.
    const FrameRecord record = run_lines(machine, 3 * 320);
    ASSERT_GE(record.vsync_start_lines.size(), 3u);
    EXPECT_EQ(record.vsync_start_lines[1] - record.vsync_start_lines[0], c.lines_per_frame);
    EXPECT_EQ(record.vsync_start_lines[2] - record.vsync_start_lines[1], c.lines_per_frame);
    EXPECT_EQ(record.vsync_lengths[1], c.vsync_lines);
    EXPECT_EQ(machine.lines_per_frame, c.lines_per_frame);
  }
}

TEST(Raster, PowerOnFrameStartsVsyncOnLine240WithSixInterrupts) {
  Machine machine = program_machine({});
  const FrameRecord record = run_lines(machine, 2 * 312);
  ASSERT_EQ(record.vsync_start_lines.size(), 2u);
  EXPECT_EQ(record.vsync_start_lines[0], 239u);  // the 240th line advance reaches line 240
  EXPECT_EQ(machine.lines_per_frame, 312u);
  EXPECT_EQ(machine.interrupts_per_frame, 6u);
  // At a VSYNC start the CRTC is on line 240, row 30, raster 0.
  Machine again = program_machine({});
  // 240 lines of 8 rasters reach row 30 raster 0, where VSYNC starts with the power-on registers.
  for (int i = 0; i < 240; ++i) advance_scan_lines(again, TSTATES_PER_LINE);
  EXPECT_EQ(again.frame_done, 1);
  EXPECT_EQ(again.crtc.line, 240u);
  EXPECT_EQ(again.video_line, 240u);
  EXPECT_EQ(again.crtc.char_row, 30);
  EXPECT_EQ(again.crtc.raster, 0);
}

TEST(Raster, AdjustLinesShowTheRowAfterTheLast) {
  Machine machine = program_machine({});
  machine.crtc.registers[5] = 2;
  for (int i = 0; i < 312; ++i) advance_scan_lines(machine, TSTATES_PER_LINE);
  EXPECT_EQ(machine.crtc.line, 312u);
  EXPECT_EQ(machine.crtc.char_row, 39);
  EXPECT_EQ(machine.crtc.raster, 0);
  advance_scan_lines(machine, TSTATES_PER_LINE);
  EXPECT_EQ(machine.crtc.line, 313u);
  EXPECT_EQ(machine.crtc.char_row, 39);
  advance_scan_lines(machine, TSTATES_PER_LINE);
  EXPECT_EQ(machine.crtc.line, 0u);
  EXPECT_EQ(machine.crtc.char_row, 0);
}

// resync_delay counts the lines after a VSYNC: the VSYNC line sets it to 2, the next lowers it to
// 1, the one after clears it and resets the counter.
struct InterruptCase {
  const char* name;
  uint8_t resync_delay;      // vsync_interrupt_delay before the line
  uint32_t counter_before;   // interrupt_line_counter before the line
  bool vsync_line;           // the line is the VSYNC start line
  bool expect_interrupt;
  uint32_t counter_after;
  uint8_t delay_after;
};

// On the second line after VSYNC the counter is reset to 0 whatever it reached, interrupting if it
// reached 40 or wrapped at 52 but not at 10; otherwise it only wraps from 51 to 0 with an
// interrupt.
TEST(Raster, InterruptCounterAndVsyncResynchronisation) {
  const std::vector<InterruptCase> cases = {
      {"plain line", 0, 10, false, false, 11, 0},
      {"52nd line wraps", 0, 51, false, true, 0, 0},
      {"second line after VSYNC, counter reaching 40", 1, 39, false, true, 0, 0},
      {"second line after VSYNC, counter reaching 10", 1, 9, false, false, 0, 0},
      {"second line after VSYNC, counter wrapping", 1, 51, false, true, 0, 0},
      {"first line after VSYNC", 2, 39, false, false, 40, 1},
      {"first line after VSYNC, wrapping", 2, 51, false, true, 0, 1},
      {"VSYNC line without wrap", 0, 20, true, false, 21, 2},
      {"VSYNC line wrapping", 0, 51, true, true, 0, 2},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine = program_machine({});
    if (c.vsync_line) {
      // The line before the VSYNC row: row 29, last raster.
      machine.crtc.char_row = 29;
      machine.crtc.raster = 7;
      machine.crtc.line = 239;
    }
    machine.vsync_interrupt_delay = c.resync_delay;
    machine.interrupt_line_counter = c.counter_before;
    advance_scan_lines(machine, TSTATES_PER_LINE);
    EXPECT_EQ(machine.frame_done, c.vsync_line ? 1 : 0);
    EXPECT_EQ(machine.cpu.int_pending, c.expect_interrupt ? 1 : 0);
    EXPECT_EQ(machine.interrupt_requested, c.expect_interrupt ? 1 : 0);
    // An interrupt shows as the CPU's pending INT and the machine's request, with 0xFF placed on
    // the data bus.
    if (c.expect_interrupt) {
      EXPECT_EQ(machine.cpu.data_bus, 0xFF);
    }
    EXPECT_EQ(machine.interrupt_line_counter, c.counter_after);
    EXPECT_EQ(machine.vsync_interrupt_delay, c.delay_after);
  }
}

// Fills the first 64 KB of RAM with bytes that differ at every address's low
// and high byte, so that a misplaced fetch shows.
void fill_screen_pattern(Machine& machine) {
  for (uint32_t a = 0; a < 0x10000; ++a) machine.memory.ram[a] = static_cast<uint8_t>((a ^ (a >> 8)) * 7 + 1);
}

uint8_t ram_at(const Machine& machine, uint32_t address) { return machine.memory.ram[address]; }

TEST(Raster, StepCrossingALineCapturesTheOldLineThenTheNew) {
  Machine machine = program_machine({});
  fill_screen_pattern(machine);
  advance_scan_lines(machine, 300);
  // Screen at C000 (R12 = 0x30): line 0 is raster 0 at C000, line 1 raster 1
  // at C800, two bytes per character.
  ASSERT_EQ(machine.line_bytes[0].size(), 80u);
  ASSERT_EQ(machine.line_bytes[1].size(), 22u);  // 44 T-states: 11 characters
  for (uint32_t i = 0; i < 80; ++i) EXPECT_EQ(machine.line_bytes[0][i], ram_at(machine, 0xC000 + i)) << i;
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(machine.line_bytes[1][i], ram_at(machine, 0xC800 + i)) << i;
  EXPECT_EQ(machine.line_accumulator, 44u);
  // 8 more T-states pass two more characters: 22 + 4 = 26 bytes.
  advance_scan_lines(machine, 8);
  EXPECT_EQ(machine.line_bytes[1].size(), 26u);
}

TEST(Raster, CaptureFollowsTheStartAddressAndRow) {
  Machine machine = program_machine({});
  fill_screen_pattern(machine);
  machine.crtc.registers[12] = 0x0C;  // page 0 at MA 0x0C00 + 0x10: 0x0000 + (0x0010 << 1) etc.
  machine.crtc.registers[13] = 0x10;
  // Row 1, raster 3, then a whole line.
  machine.crtc.char_row = 1;
  machine.crtc.raster = 3;
  machine.crtc.line = 11;
  advance_scan_lines(machine, 255);
  const std::vector<uint8_t>& bytes = machine.line_bytes[11];
  ASSERT_EQ(bytes.size(), 80u);
  for (uint32_t c = 0; c < 40; ++c) {
    // Row 1 begins one row of 40 characters past the start address 0x0C10.
    const uint32_t ma = 0x0C10 + 40 + c;
    // MA bits 13-12 become address bits 15-14, the raster bits 13-11, and MA bits 9-0, doubled,
    // the rest: for c = 0, MA 0x0C38 gives 0x1800 | 0x70 = 0x1870.
    const uint32_t address = ((ma & 0x3000) << 2) | (3u << 11) | ((ma & 0x3FF) << 1);
    EXPECT_EQ(bytes[2 * c], ram_at(machine, address)) << c;
    EXPECT_EQ(bytes[2 * c + 1], ram_at(machine, address + 1)) << c;
  }
}

TEST(Raster, NoCaptureWithoutDisplayedCharactersOrRows) {
  const std::vector<std::pair<const char*, int>> cases = {{"R1 = 0", 1}, {"R6 = 0", 6}};
  for (const auto& [name, reg] : cases) {
    SCOPED_TRACE(name);
    Machine machine = program_machine({});
    machine.crtc.registers[static_cast<size_t>(reg)] = 0;
    // 1280 steps of 64 T-states cover 320 lines, more than a 312-line frame.
    for (int i = 0; i < 320 * 4; ++i) advance_scan_lines(machine, 64);
    for (const std::vector<uint8_t>& line : machine.line_bytes) EXPECT_TRUE(line.empty());
  }
}

TEST(Raster, LineRecordsTakeTheGateArrayStateAndKeepTheirStorage) {
  Machine machine = program_machine({});
  machine.screen_mode = 2;
  machine.inks[3] = 0x14;
  machine.border = 0x0B;
  for (int i = 0; i < 312; ++i) advance_scan_lines(machine, TSTATES_PER_LINE);
  // Line records copy the gate array's mode, inks and border as set before the frame ran.
  EXPECT_EQ(machine.line_attributes[5].mode, 2);
  EXPECT_EQ(machine.line_attributes[5].inks[3], 0x14);
  EXPECT_EQ(machine.line_attributes[5].border, 0x0B);
  ASSERT_EQ(machine.line_bytes[8].size(), 80u);
  const uint8_t* storage = machine.line_bytes[8].data();
  for (int i = 0; i < 312; ++i) advance_scan_lines(machine, TSTATES_PER_LINE);
  EXPECT_EQ(machine.line_bytes[8].data(), storage);
  // Rows below R6 (25 rows of 8 lines) are not displayed.
  EXPECT_TRUE(machine.line_bytes[200].empty());
  EXPECT_EQ(machine.line_bytes[199].size(), 80u);
}

}  // namespace
}  // namespace corvina
