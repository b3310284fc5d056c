// The hardware status report: the whole text for one prepared machine, then
// the lines that change with particular states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chips/memory.h"
#include "core/debugger/hardware_report.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"

namespace corvina {
namespace {

// A machine in a state where every field of the report differs from its
// power-on value.
Machine prepared_machine() {
  // The machine is built from default config, and each field below is then set directly rather
  // than through port writes, so the report sees these exact values.
  Machine machine = build_machine_from_config(Config{});
  machine.screen_mode = 2;
  machine.selected_pen = 16;
  machine.interrupt_line_counter = 37;
  machine.interrupt_requested = 1;
  machine.memory.rom_slot_present[0] = 1;
  machine.memory.rom_slot_present[7] = 1;
  // The value's low bits 0xC4 & 7 = 4 pick configuration 4, which the report spells as "0000:0
  // 4000:4 8000:2 C000:3".
  memory_select_ram(machine.memory, 0x7FFF, 0xC4);  // configuration 4
  memory_select_upper_rom(machine.memory, 7);
  memory_set_rom_enables(machine.memory, false, true);
  // Pens get (pen × 3) mod 32, so the values wrap: pen 11 gives 33 mod 32 = 1, which is why the
  // expected text shows "Inks[11]=1".
  for (uint8_t pen = 0; pen < 16; ++pen) machine.inks[pen] = static_cast<uint8_t>((pen * 3) % 32);
  machine.border = 20;

  machine.crtc.line = 100;
  machine.crtc.selected_register = 12;
  machine.crtc.char_row = 12;
  machine.crtc.raster = 4;
  machine.crtc.registers[5] = 3;  // vertical adjust: 8 x 39 + 3 = 315 lines

  machine.ppi = Ppi{.port_a = 0x0E, .port_b = 0x5F, .port_c = 0xC6, .control = 0x82};

  Psg& psg = machine.psg;
  psg.selected_register = 14;
  // R8 = 0x0F is a fixed volume of 15 for channel A. R9 = 0x10 sets the envelope flag, so channel
  // B shows "env" with envelope_volume. R10 = 5 is channel C's volume. R13 = 0x0E is the envelope
  // shape.
  psg.registers = {0x1C, 0x01, 0x00, 0x00, 0xFF, 0x0F, 0x07, 0x36,
                   0x0F, 0x10, 0x05, 0x34, 0x12, 0x0E, 0xFF, 0x00};
  // This single value feeds two places: channel B's "env (9)" and the envelope line's "volume 9".
  psg.sound.envelope_volume = 9;
  psg.keyboard_line = 2;
  psg.keyboard_matrix[2] = 0x5F;  // Shift (bit 5) and Ctrl (bit 7)
  psg.keyboard_matrix[9] = 0xEE;  // joystick up (bit 0) and fire 1 (bit 4)

  // The report rounds 99.6 to a whole "100 %".
  machine.speed_percent = 99.6F;
  machine.cpu.unimplemented_ops = 3;
  machine.late_frames = 2;
  // The measured frame of 312 lines is reported against the 315 lines the CRTC registers give,
  // which shows that the two come from different sources.
  machine.lines_per_frame = 312;
  machine.interrupts_per_frame = 6;

  {
    // The braces end the access handle before the machine is returned, so the FDC cell is not left
    // held.
    auto fdc = machine.fdc.access();
    fdc->motor_on = 1;
    // A read execution phase lights the disk-access mark "●". At power-on the mark is a blank.
    fdc->phase = FdcPhase::ExecutionRead;
    // Even an empty track list counts as a disk, so drive A shows its path. Drive B is enabled but
    // has no tracks, so it reads "None".
    fdc->drive_a.tracks = std::vector<Track>{};
    fdc->drive_a.path = "games/disk.dsk";
    fdc->drive_b_enabled = 1;
  }
  return machine;
}

// Written out from the report's layout by hand: tone periods 0x11C = 284
// (1 MHz / (16 x 284) = 220.07 Hz), 0 and 0xFFF = 4095 (15.26 Hz); R7 = 0x36
// leaves only channel A's tone and noise on; envelope period 0x1234 = 4660;
// 1,000,000 / (312 x 64) = 50.08 Hz.
const char* const PREPARED_REPORT =
    "=== CPC HARDWARE STATUS ===\n"
    "\n"
    "[Gate Array & Memory]\n"
    "  Video Mode         : 2\n"
    "  Selected Pen       : 16\n"
    "  HSYNC Counter      : 37/52\n"
    "  Interrupt Requested: true \n"
    "  Low ROM Enabled    : false\n"
    "  High ROM Enabled   : true \n"
    "  Selected High ROM  : 7 (AMSDOS)\n"
    "  RAM Configuration  : Bank Config 4 (0000:0 4000:4 8000:2 C000:3)\n"
    "  Extended RAM       : none (standard paging)\n"
    "  Palette (HW index) : Inks[0]=0 Inks[1]=3 Inks[2]=6 Inks[3]=9 Inks[4]=12 Inks[5]=15 Inks[6]=18 "
    "Inks[7]=21 Inks[8]=24 Inks[9]=27 Inks[10]=30 Inks[11]=1 Inks[12]=4 Inks[13]=7 Inks[14]=10 Inks[15]=13 "
    "Border:20 \n"
    "\n"
    "[CRTC 6845]\n"
    "  Selected Register  : R12\n"
    "  Scanline           : 100/315 (char row 12, raster 4)\n"
    "  VSYNC              : false\n"
    "  Registers          : R0= 63 R1= 40 R2= 46 R3=142 R4= 38 R5=  3 R6= 25 R7= 30 R8=  0 \n"
    "                       R9=  7 R10=  0 R11=  0 R12= 48 R13=  0 R14=  0 R15=  0 R16=  0 R17=  0 \n"
    "\n"
    "[PPI 8255]\n"
    "  Port A (PSG Data)  : 0x0E\n"
    "  Port B (System)    : 0x5F (VSYNC: true )\n"
    "  Port C (Control)   : 0xC6 (PSG Control: 0xC0, KB Line: 6)\n"
    "  Control Register   : 0x82\n"
    "\n"
    "[PSG AY-3-8912]\n"
    "  Selected Register  : R14\n"
    "  Registers          : R0= 28 R1=  1 R2=  0 R3=  0 R4=255 R5= 15 R6=  7 R7= 54 \n"
    "                       R8= 15 R9= 16 R10=  5 R11= 52 R12= 18 R13= 14 R14=255 R15=  0 \n"
    "  Channel A          : period  284 (  220 Hz)  tone on   noise on   volume 15\n"
    "  Channel B          : period    0 (    0 Hz)  tone off  noise off  volume env (9)\n"
    "  Channel C          : period 4095 (   15 Hz)  tone off  noise off  volume 5\n"
    "  Noise period       : 7\n"
    "  Envelope           : shape 0x0E  period 4660  volume 9\n"
    "  Pending samples    : 0\n"
    "\n"
    "[Timing]\n"
    "  Emulation speed    : 100 %\n"
    "  Unimplemented ops  : 3\n"
    "  Late frames        : 2 / s\n"
    "  Frame (measured)   : 312 scanlines (50.1 Hz)\n"
    "  Frame (registers)  : 315 scanlines\n"
    "  Interrupts / frame : 6\n"
    "\n"
    "[FDC]\n"
    "  Motor On           : true \n"
    "  Disk access        : ●\n"
    "  Drive A            : games/disk.dsk\n"
    "  Drive B            : None\n"
    "\n"
    "[TAPE]\n"
    "  Motor On           : false\n"
    "  Tape               : None\n";

// This section is only produced when the report's second argument is 1. It is appended after the
// tape section.
const char* const PREPARED_KEYBOARD_SECTION =
    "\n"
    "[Keyboard Matrix (Negative Logic: 0 = Pressed, 1 = Released)]\n"
    "  Selected Keyboard Line: 2\n"
    "  Line 0: 11111111 (0xFF)\n"
    "  Line 1: 11111111 (0xFF)\n"
    "  Line 2: 01011111 (0x5F)  -> Pressed: Shift, Ctrl\n"
    "  Line 3: 11111111 (0xFF)\n"
    "  Line 4: 11111111 (0xFF)\n"
    "  Line 5: 11111111 (0xFF)\n"
    "  Line 6: 11111111 (0xFF)\n"
    "  Line 7: 11111111 (0xFF)\n"
    "  Line 8: 11111111 (0xFF)\n"
    "  Line 9: 11101110 (0xEE)  -> Pressed: Joy A Up, Joy A Fire 1\n";

// With 0 as the second argument, the text ends at the tape section and has no keyboard lines.
TEST(HardwareReport, WholeTextOfAPreparedMachine) {
  const Machine machine = prepared_machine();
  EXPECT_EQ(hardware_status_report(machine, 0), PREPARED_REPORT);
}

// The keyboard section is appended unchanged to the end of the otherwise identical report.
TEST(HardwareReport, KeyboardSectionFollowsOnRequest) {
  const Machine machine = prepared_machine();
  EXPECT_EQ(hardware_status_report(machine, 1), std::string(PREPARED_REPORT) + PREPARED_KEYBOARD_SECTION);
}

// The report runs on a const machine, yet it must read both device cells. Afterwards neither cell
// may still be marked in use.
TEST(HardwareReport, LeavesTheDeviceCellsFree) {
  const Machine machine = prepared_machine();
  (void)hardware_status_report(machine, 1);
  EXPECT_FALSE(machine.fdc.in_use());
  EXPECT_FALSE(machine.tape.in_use());
}

// The needle is wrapped in newlines, so only whole lines match. For example, "Video Mode : 1" will
// not match a line that reads "... : 12". The report's first line cannot match this way, but lines
// spanning several rows, like the tape block, can.
bool contains_line(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

// Each row starts from a fresh machine, applies its own changes, and then checks some lines as
// present and some as absent, so no row depends on another.
TEST(HardwareReport, LinesThatFollowTheState) {
  struct Row {
    const char* name;
    void (*prepare)(Machine&);
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Row> rows = {
      {"power-on",
       [](Machine& m) { m.memory.rom_slot_present[0] = 1; memory_update_pages(m.memory); },
       {"  Video Mode         : 1", "  HSYNC Counter      : 0/52", "  Selected High ROM  : 0 (BASIC)",
        "  RAM Configuration  : Bank Config 0 (0000:0 4000:1 8000:2 C000:3)",
        "  Extended RAM       : none (standard paging)", "  Scanline           : 0/312 (char row 0, raster 0)",
        "  Frame (registers)  : 312 scanlines", "  Disk access        :  "},
       {"  Unimplemented ops  : 0"}},
      {"selected upper ROM absent",
       [](Machine& m) {
         // Slot 0 is present but the selected slot 5 is not, so the report calls 5 "unassigned".
         m.memory.rom_slot_present[0] = 1;
         memory_select_upper_rom(m.memory, 5);
       },
       {"  Selected High ROM  : 5 (unassigned)"},
       {}},
      {"other ROM names",
       [](Machine& m) {
         // Slot 15 has a name of its own in the report: "Diagnostic".
         m.memory.rom_slot_present[15] = 1;
         memory_select_upper_rom(m.memory, 15);
       },
       {"  Selected High ROM  : 15 (Diagnostic)"},
       {}},
      {"unrecognized ROM",
       [](Machine& m) {
         // Slot 3 is present but has no known name, so it reads "unrecognized ROM", unlike the
         // absent slot 5, which reads "unassigned".
         m.memory.rom_slot_present[3] = 1;
         memory_select_upper_rom(m.memory, 3);
       },
       {"  Selected High ROM  : 3 (unrecognized ROM)"},
       {}},
      {"drive B disabled with a disk in it",
       [](Machine& m) {
         // With drive B disabled, its disk is not shown: the line reads "disabled (config.toml)".
         // Drive A, which has no tracks, reads "None".
         auto fdc = m.fdc.access();
         fdc->drive_b_enabled = 0;
         fdc->drive_b.tracks = std::vector<Track>{};
         fdc->drive_b.path = "b.dsk";
       },
       {"  Drive A            : None", "  Drive B            : disabled (config.toml)"},
       {}},
      {"drive B enabled with a disk, writing",
       [](Machine& m) {
         // A write execution phase lights the same "●" mark as a read.
         auto fdc = m.fdc.access();
         fdc->drive_b_enabled = 1;
         fdc->drive_b.tracks = std::vector<Track>{};
         fdc->drive_b.path = "b.dsk";
         fdc->phase = FdcPhase::ExecutionWrite;
       },
       {"  Drive B            : b.dsk", "  Disk access        : ●"},
       {}},
      {"tape inserted and running",
       [](Machine& m) {
         // The access handle lives until the end of the lambda, so the cell is released before the
         // report is built.
         auto deck = m.tape.access();
         deck->path = "tapes/game.cdt";
         deck->motor = 1;
       },
       {"[TAPE]\n  Motor On           : true \n  Tape               : tapes/game.cdt"},
       {}},
      {"expansion page mapped",
       [](Machine& m) { memory_select_ram(m.memory, 0x7EFF, 0xC0 | (1 << 3) | 2); },
       {"  Extended RAM       : bank 6 mapped at 4000-7FFF",
        "  RAM Configuration  : Bank Config 2 (0000:4 4000:5 8000:6 C000:7)"},
       {}},
      {"no frame measured yet",
       [](Machine& m) { m.lines_per_frame = 0; },
       {"  Frame (measured)   : 0 scanlines (0.0 Hz)"},
       {}},
      {"one-line CRTC frame",
       [](Machine& m) {
         // The CRTC frame is (R4 + 1) × ((R9 & 0x1F) + 1) + R5. Here that is (0 + 1) × (0 + 1) + 0
         // = 1, which only holds if R5's 0x20 bit is dropped along with R9's high bits.
         m.crtc.registers[4] = 0;
         m.crtc.registers[9] = 0xE0;  // only bits 0-4 count
         m.crtc.registers[5] = 0x20;
       },
       {"  Frame (registers)  : 1 scanlines"},
       {}},
      {"highest tone and 12-bit period mask",
       [](Machine& m) {
         // The period is (R1 & 0x0F) × 256 + R0 = 1, giving 1,000,000 / (16 × 1) = 62500 Hz.
         m.psg.registers[0] = 0x01;
         m.psg.registers[1] = 0xF0;  // only bits 0-3 are the period's
         m.psg.registers[7] = 0x3F;
         m.psg.registers[8] = 0x1F;  // envelope, whatever the low bits say
       },
       {"  Channel A          : period    1 (62500 Hz)  tone off  noise off  volume env (15)"},
       {}},
      {"whole hertz drop the fraction: period 7 is 8,928.57 Hz",
       [](Machine& m) {
         // 62,500 / 7 = 8928.57 is truncated to 8928. R8 stays at 0, so the volume shows 0.
         m.psg.registers[0] = 0x07;
         m.psg.registers[7] = 0x3F;
       },
       {"  Channel A          : period    7 ( 8928 Hz)  tone off  noise off  volume 0"},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Config config;
    // Two extra RAM banks let the expansion row map a page. The other rows do not touch them.
    config.memory.extra_ram_banks = 2;
    Machine machine = build_machine_from_config(config);
    row.prepare(machine);
    const std::string report = hardware_status_report(machine, 0);
    // On failure the whole report is printed, so the mismatching line can be found.
    for (const std::string& line : row.present) EXPECT_TRUE(contains_line(report, line)) << line << "\n" << report;
    for (const std::string& line : row.absent) EXPECT_FALSE(contains_line(report, line)) << line;
  }
}

// The report names the selected slot 5 "unassigned", while the mapping line shows that reads at
// C000 come from BASIC's slot 0.
TEST(HardwareReport, EmptySelectedSlotReadsBasicInTheMappingToo) {
  Machine machine = build_machine_from_config(Config{});
  machine.memory.rom_slot_present[0] = 1;
  memory_select_upper_rom(machine.memory, 5);
  EXPECT_TRUE(contains_line(hardware_status_report(machine, 0), "  Selected High ROM  : 5 (unassigned)"));
  EXPECT_EQ(describe_address_mapping(machine, 0xC000), "ROM High 0 (slot 5 absent)");
}

}  // namespace
}  // namespace corvina
