/*
 * Tests the debugger console on a small program machine whose program counter starts at 0x4000.
 * Each test sends typed lines through console or console_result, then checks both the returned
 * text and the machine state the command changes: RAM, the program counter, the running flag,
 * breakpoints and watchpoints. Malformed input must report a ConversionError and change nothing.
 * Stepping tests pause the machine or set breakpoints, so that where a run stops is fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_support.h"
#include "core/machine/bus.h"
#include "core/debugger/hardware_report.h"
#include "core/chips/memory.h"
#include "core/machine/status.h"
#include "base/text_format.h"
#include "core/machine/step.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

using test::console;
using test::console_result;
using test::lines_of;
using test::poke;
using test::program_machine;

// LD A,0x12; NOP; JR -2 (a loop on itself at 0x4003).
const std::vector<uint8_t> PROGRAM = {0x3E, 0x12, 0x00, 0x18, 0xFE};

// Commands queue in the order sent, each run_console_command drains exactly one, and an empty
// channel yields no value. "p" sets running to 0 and "g" sets it back to 1.
TEST(ConsoleChannel, EmptyChannelHasNoCommandAndCommandsRunInOrder) {
  Machine machine = program_machine(PROGRAM);
  EXPECT_FALSE(run_console_command(machine).has_value());
  const CommandSender sender = clone_command_sender(machine);
  sender.send(parse_console_command("p"));
  sender.send(parse_console_command("g"));
  auto first = run_console_command(machine);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->value(), "Emulation paused !\n");
  EXPECT_EQ(machine.running, 0);
  auto second = run_console_command(machine);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->value(), "Emulation resumed !\n");
  EXPECT_EQ(machine.running, 1);
  EXPECT_FALSE(run_console_command(machine).has_value());
}

// The help text starts with the version line and ends with the "t save" entry, and "h" gives the
// same text. Words after "help" are ignored. An uppercase "M" or an empty line prints "Unknown
// command" as output, not as an error. A code cast into CommandCode that has no entry in the table
// also falls back to the help text.
TEST(ConsoleText, HelpUnknownAndCodesOutsideTheTable) {
  Machine machine = program_machine(PROGRAM);
  const std::string help = console(machine, "help with words");
  EXPECT_EQ(help.rfind("Version 2.1.0\n\nEmulator commands:\n    disk d.dsk ", 0), 0U);
  const std::string last = "    t save f.txt        writes the whole buffer to a file\n";
  ASSERT_GE(help.size(), last.size());
  EXPECT_EQ(help.substr(help.size() - last.size()), last);
  EXPECT_EQ(console(machine, "h"), help);
  EXPECT_EQ(lines_of(help).size(), 55U);  // the version line and 54 of help

  EXPECT_EQ(console(machine, "M 0x4000"), "Unknown command\n");
  EXPECT_EQ(console(machine, ""), "Unknown command\n");

  ConsoleCommand odd;
  odd.code = static_cast<CommandCode>(99);
  clone_command_sender(machine).send(odd);
  EXPECT_EQ(run_console_command(machine)->value(), help);
}

TEST(ConsoleMemory, ShowAndSet) {
  Machine machine = program_machine(PROGRAM);
  // "m addr" shows the byte and the RAM bank behind it; "m addr value" writes the byte and echoes
  // the new value.
  EXPECT_EQ(console(machine, "m 0x4000"), "4000    3E (RAM bank 1)\n");
  EXPECT_EQ(console(machine, "m 0xC123 0xAA"), "C123    AA (RAM bank 3)\n");
  EXPECT_EQ(read_ram_byte(machine, 0xC123), 0xAA);

  // Under the lower ROM the CPU reads the ROM, and the RAM byte is shown too.
  memory_set_rom_enables(machine.memory, true, false);
  poke(machine, 0x0010, {0x55});
  const uint8_t rom_byte = read_byte(machine, 0x0010);
  // The ROM byte must differ from the poked RAM byte, or the test could not tell which of the two
  // the console printed.
  ASSERT_NE(rom_byte, 0x55);
  EXPECT_EQ(console(machine, "m 0x0010"), format("0010    {:02X} (ROM Low)    RAM: 55\n", rom_byte));
}

// Each line is rejected with its specific ConversionError. After every case, RAM at 0x4000, the
// program counter and both point sets are as before. For example, "m 4000" lacks the 0x prefix
// (InvalidWordFormat), "0x123" does not fit a byte (ParseIntError), and "0x10000" does not fit a
// word.
TEST(ConsoleMemory, MalformedArgumentsChangeNothing) {
  Machine machine = program_machine(PROGRAM);
  struct Case {
    std::string line;
    ConversionError error;
  };
  const std::vector<Case> cases = {
      {"m 4000", ConversionError::InvalidWordFormat},
      {"m 4000 0x12", ConversionError::InvalidWordFormat},
      {"m 0x4000 12", ConversionError::InvalidByteFormat},
      {"m 0x4000 0x123", ConversionError::ParseIntError},
      {"m", ConversionError::InvalidWordFormat},
      {"s C9", ConversionError::InvalidByteFormat},
      {"j 1234", ConversionError::InvalidWordFormat},
      {"b 0x10000", ConversionError::ParseIntError},
      {"f 2", ConversionError::InvalidWordFormat},
      {"w 0xZZ", ConversionError::ParseIntError},
      {"fw 1", ConversionError::InvalidWordFormat},
      {"d", ConversionError::InvalidWordFormat},
      {"mr 1000", ConversionError::InvalidWordFormat},
      {"mr 0x1000 1100", ConversionError::InvalidWordFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ConsoleOutput output = console_result(machine, c.line);
    ASSERT_FALSE(output.ok());
    EXPECT_EQ(output.error(), c.error);
    EXPECT_EQ(read_ram_byte(machine, 0x4000), 0x3E);
    EXPECT_EQ(machine.cpu.main.pc, 0x4000);
    EXPECT_TRUE(machine.breakpoints.empty());
    EXPECT_TRUE(machine.watchpoints.empty());
  }
}

// The write from "m" trips the watchpoint at its address. The next step_machine then returns 0 and
// leaves the machine paused.
TEST(ConsoleMemory, SetThroughTheCpuPathStopsAtAWatchpoint) {
  Machine machine = program_machine(PROGRAM);
  EXPECT_EQ(console(machine, "w 0x4000"), "New watchpoint at 0x4000\n");
  EXPECT_EQ(console(machine, "m 0x4000 0x12"), "4000    12 (RAM bank 1)\n");
  EXPECT_EQ(read_ram_byte(machine, 0x4000), 0x12);
  EXPECT_EQ(step_machine(machine), 0U);
  EXPECT_EQ(machine.running, 0);
}

// The search scans the CPU view up to 0xFFFF and reports each hit with its bank. 0xFE matches only
// the JR offset at 0x4004, and "occurrences" is used even for a single hit.
TEST(ConsoleMemory, SearchListsEveryCpuVisibleMatch) {
  Machine machine = program_machine(PROGRAM);
  poke(machine, 0x8000, {0xC9});
  poke(machine, 0xFFFF, {0xC9});
  EXPECT_EQ(console(machine, "s 0xc9"),
            "Searching for byte 0xC9 in memory...\n"
            "  0x8000 : 0xC9 (RAM bank 2)\n"
            "  0xFFFF : 0xC9 (RAM bank 3)\n"
            "Total found: 2 occurrences.\n");
  EXPECT_EQ(console(machine, "s 0xFE"),
            "Searching for byte 0xFE in memory...\n"
            "  0x4004 : 0xFE (RAM bank 1)\n"
            "Total found: 1 occurrences.\n");
}

// "r" prints exactly format_registers. "n" runs one instruction, moving pc from 0x4000 to 0x4002
// and setting A to 0x12. It prints the disassembly taken before the step, followed by the
// registers. "j" sets pc and prints nothing.
TEST(ConsoleStepping, JumpNextAndRegisters) {
  Machine machine = program_machine(PROGRAM);
  EXPECT_EQ(console(machine, "r"), format_registers(machine));
  machine.running = 0;  // stepping works on a paused machine
  const std::string first_instruction = disassembly_text(machine, 0x4000);
  EXPECT_NE(first_instruction.find("LD A,$12"), std::string::npos);
  const std::string next = console(machine, "n");
  EXPECT_EQ(machine.cpu.main.pc, 0x4002);
  EXPECT_EQ(machine.cpu.main.a, 0x12);
  EXPECT_EQ(next, first_instruction + "\n" + format_registers(machine));
  EXPECT_EQ(console(machine, "j 0x4003"), "");
  EXPECT_EQ(machine.cpu.main.pc, 0x4003);
}

// DI; HALT at 0x4000 leaves the CPU halted for good. A jump must end the
// halt, or the CPU would sit at the HALT and, at the next interrupt, return
// past the address it was sent to.
TEST(ConsoleStepping, JumpEndsAHalt) {
  Machine machine = program_machine({0xF3, 0x76, 0x00, 0x3E, 0x12, 0x18, 0xFE});
  machine.running = 0;
  console(machine, "n");
  console(machine, "n");
  ASSERT_TRUE(machine.cpu.halted);
  // After the two steps the CPU is halted. The jump clears the halt, so the next "n" runs LD
  // A,0x12 at 0x4003 and leaves pc at 0x4005.
  EXPECT_EQ(console(machine, "j 0x4003"), "");
  EXPECT_FALSE(machine.cpu.halted);
  console(machine, "n");
  EXPECT_EQ(machine.cpu.main.pc, 0x4005);
  EXPECT_EQ(machine.cpu.main.a, 0x12);
}

// "l" steps until video_line differs from where it started, then prints the new line number and
// the registers.
TEST(ConsoleStepping, NextLineStopsWhenTheVideoLineChanges) {
  Machine machine = program_machine(PROGRAM);
  const uint32_t start_line = machine.video_line;
  const std::string text = console(machine, "l");
  EXPECT_NE(machine.video_line, start_line);
  EXPECT_EQ(text, format("Stepped to next video line (Line {}).\n", machine.video_line) +
                      format_registers(machine));
}

TEST(ConsoleStepping, NextLineEndsOnAOneLineFrame) {
  // R4 = 0, R9 = 0, R5 = 0: every scan line is line 0 again, so the line
  // number never changes; "l" still returns after one line's time.
  Machine machine = program_machine(PROGRAM);
  machine.crtc.registers[4] = 0;
  machine.crtc.registers[5] = 0;
  machine.crtc.registers[9] = 0;
  for (int i = 0; i < 200; ++i) step_machine(machine);
  ASSERT_EQ(machine.video_line, 0U);
  const uint64_t before = machine.total_tstates;
  const std::string text = console(machine, "l");
  EXPECT_EQ(lines_of(text).front(), "Stepped to next video line (Line 0).");
  // The elapsed T-states must be at least 256 and below 320, so "l" ended on elapsed time even
  // though the line number never changed.
  EXPECT_GE(machine.total_tstates - before, 256U);
  EXPECT_LT(machine.total_tstates - before, 256U + 64U);
}

// The breakpoint on the JR at 0x4003 ends "l" before the line changes, and it pauses the machine.
TEST(ConsoleStepping, NextLineStopsAtABreakpoint) {
  Machine machine = program_machine(PROGRAM);
  machine.breakpoints.insert(0x4003);
  console(machine, "l");
  EXPECT_EQ(machine.cpu.main.pc, 0x4003);
  EXPECT_EQ(machine.running, 0);
}

// The point sets are unordered, so their listed lines are sorted before being compared.
std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Setting an existing breakpoint prints the same message but keeps a single entry, and freeing a
// missing one prints nothing. Addresses print as 0x plus four uppercase hex digits.
TEST(ConsoleBreakpoints, SetListAndFree) {
  Machine machine = program_machine(PROGRAM);
  EXPECT_EQ(console(machine, "b"), "No breakpoints !\n");
  EXPECT_EQ(console(machine, "b 0x0002"), "New breakpoint at 0x0002\n");
  EXPECT_EQ(console(machine, "b 0xbeef"), "New breakpoint at 0xBEEF\n");
  EXPECT_EQ(console(machine, "b 0x0002"), "New breakpoint at 0x0002\n");  // a set: once
  EXPECT_EQ(sorted(lines_of(console(machine, "b"))), (std::vector<std::string>{"0x0002", "0xBEEF"}));
  EXPECT_EQ(console(machine, "f 0x0002"), "Breakpoint at 0x0002 removed\n");
  EXPECT_EQ(console(machine, "f 0x0002"), "");
  EXPECT_EQ(console(machine, "b"), "0xBEEF\n");
  EXPECT_EQ(machine.breakpoints, (std::unordered_set<uint16_t>{0xBEEF}));
}

// Watchpoints follow the same rules as breakpoints: set prints a message, listing gives one
// address per line, and freeing a missing one prints nothing.
TEST(ConsoleWatchpoints, SetListAndFree) {
  Machine machine = program_machine(PROGRAM);
  EXPECT_EQ(console(machine, "w"), "No watchpoints !\n");
  EXPECT_EQ(console(machine, "w 0xC000"), "New watchpoint at 0xC000\n");
  EXPECT_EQ(console(machine, "w 0x0001"), "New watchpoint at 0x0001\n");
  EXPECT_EQ(sorted(lines_of(console(machine, "w"))), (std::vector<std::string>{"0x0001", "0xC000"}));
  EXPECT_EQ(console(machine, "fw 0xC000"), "Watchpoint at 0xC000 removed\n");
  EXPECT_EQ(console(machine, "fw 0xC000"), "");
  EXPECT_EQ(console(machine, "w"), "0x0001\n");
}

// "hw" equals hardware_status_report(machine, 0) and leaves keyboard_test_pending clear. Both "hw
// kb" and "hw keyboard" set the flag to 1.
TEST(ConsoleHardware, ReportAndKeyboardTest) {
  Machine machine = program_machine(PROGRAM);
  EXPECT_EQ(console(machine, "hw"), hardware_status_report(machine, 0));
  EXPECT_EQ(machine.keyboard_test_pending, 0);
  for (const char* line : {"hw kb", "hw keyboard"}) {
    SCOPED_TRACE(line);
    machine.keyboard_test_pending = 0;
    EXPECT_EQ(console(machine, line), "Waiting for a key press on the CPC window to show matrix status...\n");
    EXPECT_EQ(machine.keyboard_test_pending, 1);
  }
}

// "d" lists 21 instructions and wraps past 0xFFFF. The LD HL at 0xFFFF takes its operand from
// 0x0000 and 0x0001, so the next line starts at 0x0002, and the zero RAM after it decodes as
// one-byte NOPs up to 0x0014.
TEST(ConsoleDisassembly, TwentyOneLinesWrappingAtTheTop) {
  Machine machine = program_machine(PROGRAM);
  poke(machine, 0xFFFE, {0x00, 0x21});  // NOP; LD HL,nn whose operand wraps to 0000
  poke(machine, 0x0000, {0x34, 0x12});
  const std::vector<std::string> lines = lines_of(console(machine, "d 0xFFFE"));
  ASSERT_EQ(lines.size(), 21U);
  EXPECT_EQ(lines[0], "FFFE    " + disassembly_text(machine, 0xFFFE));
  EXPECT_NE(lines[0].find("NOP"), std::string::npos);
  EXPECT_EQ(lines[1], "FFFF    " + disassembly_text(machine, 0xFFFF));
  EXPECT_NE(lines[1].find("LD HL,$1234"), std::string::npos);
  EXPECT_EQ(lines[2].substr(0, 8), "0002    ");
  EXPECT_EQ(lines[20].substr(0, 8), "0014    ");  // 0002 + 18 one-byte NOPs
}

// "mr" prints 16 bytes per line plus a text column in which 0x7F, 0xFF and zero show as dots. One
// address gives 16 lines. An end address includes the line holding it, so 0x1000 to 0x1100 gives
// 17 lines. A start near the top gives fewer lines instead of wrapping: 0xFF80 gives 8. An end
// below the start still prints one line, and the whole space is 4096 lines.
TEST(ConsoleRawMemory, LinesOfSixteenRamBytes) {
  Machine machine = program_machine(PROGRAM);
  poke(machine, 0x1000, {'H', 'e', 'l', 'l', 'o', 0x7F, 0xFF});
  struct Case {
    std::string line;
    size_t lines;
    std::string first;
    std::string last;
  };
  const std::string zeros_line = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................";
  const std::vector<Case> cases = {
      {"mr 0x1000", 16, "1000  48 65 6C 6C 6F 7F FF 00 00 00 00 00 00 00 00 00  Hello...........",
       "10F0  " + zeros_line},
      {"mr 0x1000 0x1100", 17, "", "1100  " + zeros_line},
      {"mr 0xFFF0", 1, "FFF0  " + zeros_line, "FFF0  " + zeros_line},
      {"mr 0xFF80", 8, "", "FFF0  " + zeros_line},
      {"mr 0xFFF5", 1, "FFF5  " + zeros_line, ""},
      {"mr 0x2000 0x1000", 1, "2000  " + zeros_line, ""},
      {"mr 0x0000 0xFFFF", 4096, "", "FFF0  " + zeros_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> lines = lines_of(console(machine, c.line));
    ASSERT_EQ(lines.size(), c.lines);
    if (!c.first.empty()) {
      EXPECT_EQ(lines.front(), c.first);
    }
    if (!c.last.empty()) {
      EXPECT_EQ(lines.back(), c.last);
    }
  }
}

// "mr" reads RAM directly, so even with both ROMs enabled it shows the RAM bytes poked at 0x0000
// and 0xC000.
TEST(ConsoleRawMemory, IgnoresTheRoms) {
  Machine machine = program_machine(PROGRAM);
  poke(machine, 0x0000, {0xAB});
  poke(machine, 0xC000, {0xCD});
  memory_set_rom_enables(machine.memory, true, true);
  EXPECT_EQ(lines_of(console(machine, "mr 0x0000")).front().substr(0, 8), "0000  AB");
  EXPECT_EQ(lines_of(console(machine, "mr 0xC000")).front().substr(0, 8), "C000  CD");
}

}  // namespace
}  // namespace corvina
