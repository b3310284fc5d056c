/*
 * Exercises the console commands that change machine settings and control the instruction trace,
 * on a small machine running a looping test program. Each settings test walks a table of lines in
 * order, and each row's expected state depends on the rows before it, because a refused command
 * keeps the previous value. Each command is checked both by its printed text and by the machine
 * field it writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_test_support.h"
#include "core/machine/step.h"
#include "core/machine/trace.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

using test::console;
using test::program_machine;

// LD A,0x12; NOP; JR -2 (a loop on itself at 0x4003).
const std::vector<uint8_t> SETTINGS_PROGRAM = {0x3E, 0x12, 0x00, 0x18, 0xFE};

// One console line with its exact expected output and the level it should leave, as a fraction
// from 0 to 1.
struct LevelCase {
  std::string line;
  std::string output;
  float level;
};

TEST(ConsoleSettings, Volume) {
  Machine machine = program_machine(SETTINGS_PROGRAM);
  // Levels are percentages clamped to 0..100 and stored divided by 100, and a bare command prints
  // the current level, which starts at 50 %. Decimals are kept but shown rounded: 12.5 prints 13 %
  // and stores 0.125. Signs and exponent form parse as numbers ("+40", "1e1" gives 10 %). Trailing
  // junk, words, nan and inf print usage followed by the unchanged level.
  const std::vector<LevelCase> cases = {
      {"vol", "Audio volume: 50 %\n", 0.5F},
      {"vol 30", "Audio volume: 30 %\n", 0.3F},
      {"volume 150", "Audio volume: 100 %\n", 1.0F},
      {"vol -5", "Audio volume: 0 %\n", 0.0F},
      {"vol +40", "Audio volume: 40 %\n", 0.4F},
      {"vol 12.5", "Audio volume: 13 %\n", 0.125F},
      {"vol abc", "Usage: vol [0-100]\nAudio volume: 13 %\n", 0.125F},
      {"vol 30x", "Usage: vol [0-100]\nAudio volume: 13 %\n", 0.125F},
      // A NaN would pass the clamp and silence (or poison) the sound path.
      {"vol nan", "Usage: vol [0-100]\nAudio volume: 13 %\n", 0.125F},
      {"vol inf", "Usage: vol [0-100]\nAudio volume: 13 %\n", 0.125F},
      {"vol 1e1", "Audio volume: 10 %\n", 0.1F},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(console(machine, c.line), c.output);
    EXPECT_FLOAT_EQ(machine.volume, c.level);
  }
}

TEST(ConsoleSettings, TapeVolume) {
  Machine machine = program_machine(SETTINGS_PROGRAM);
  // Starts from a 10 % tape level, with the same clamping and usage rules as vol.
  const std::vector<LevelCase> cases = {
      {"tapevol", "Tape signal level: 10 %\n", 0.1F},
      {"tapevol 50", "Tape signal level: 50 %\n", 0.5F},
      {"tapevol 300", "Tape signal level: 100 %\n", 1.0F},
      {"tapevol x", "Usage: tapevol [0-100]\nTape signal level: 100 %\n", 1.0F},
      {"tapevol -1", "Tape signal level: 0 %\n", 0.0F},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(console(machine, c.line), c.output);
    EXPECT_FLOAT_EQ(machine.psg.sound.tape_amplitude, c.level);
  }
  // The audio volume is still at its initial 50 %, so tapevol changes only the tape level.
  EXPECT_FLOAT_EQ(machine.volume, 0.5F);
}

// Expected state of the three switches after each line, as 0 or 1.
struct SwitchCase {
  std::string line;
  std::string output;
  uint8_t drive_b;
  uint8_t mouse;
  uint8_t diag;
};

TEST(ConsoleSettings, DriveBMouseAndDiagnosticRomSwitches) {
  Machine machine = program_machine(SETTINGS_PROGRAM);
  // Only lowercase on and off are accepted; a missing or other word prints usage and leaves all
  // three switches as they were. Each row flips at most one switch, so the columns track the
  // running state.
  const std::vector<SwitchCase> cases = {
      {"driveb on", "Drive B enabled\n", 1, 0, 0},
      {"driveb", "Usage: driveb on | driveb off\n", 1, 0, 0},
      {"driveb ON", "Usage: driveb on | driveb off\n", 1, 0, 0},
      {"mouse on", "Mouse enabled\n", 1, 1, 0},
      {"mouse yes", "Usage: mouse on | mouse off\n", 1, 1, 0},
      {"diag on", "Diagnostic ROM enabled (applies at the next power cycle, \"pc\").\n", 1, 1, 1},
      {"diag", "Usage: diag on | diag off\n", 1, 1, 1},
      {"driveb off", "Drive B disabled\n", 0, 1, 1},
      {"mouse off", "Mouse disabled\n", 0, 0, 1},
      {"diag off", "Diagnostic ROM disabled (applies at the next power cycle, \"pc\").\n", 0, 0, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(console(machine, c.line), c.output);
    EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b_enabled; }), c.drive_b);
    EXPECT_EQ(machine.mouse.with([](const MouseState& mouse) { return mouse.enabled; }), c.mouse);
    EXPECT_EQ(machine.diag_rom_enabled, c.diag);
  }
}

TEST(ConsoleSettings, ExtraRamBanks) {
  Machine machine = program_machine(SETTINGS_PROGRAM);
  struct Case {
    std::string line;
    std::string output;
    uint32_t banks;
  };
  const std::string usage = "Usage: ram <0-56>\n";
  // ram takes a plain non-negative decimal with an optional "+". Negatives, fractions, hex and a
  // missing count print usage and keep the last value, 3. Counts above 56 are capped to 56, with
  // an extra line saying so.
  const std::vector<Case> cases = {
      {"ram 8", "Extra RAM banks set to 8 (applies at the next power cycle, \"pc\").\n", 8},
      {"ram 99",
       "Extra RAM banks capped to the addressable maximum (56).\n"
       "Extra RAM banks set to 56 (applies at the next power cycle, \"pc\").\n",
       56},
      {"ram +3", "Extra RAM banks set to 3 (applies at the next power cycle, \"pc\").\n", 3},
      {"ram", usage, 3},
      {"ram -1", usage, 3},
      {"ram 2.5", usage, 3},
      {"ram 0x10", usage, 3},
      {"ram 0", "Extra RAM banks set to 0 (applies at the next power cycle, \"pc\").\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(console(machine, c.line), c.output);
    // The command writes only the configuration copy of the bank count; the live memory field is
    // checked after the loop.
    EXPECT_EQ(machine.config.memory.extra_ram_banks, c.banks);
  }
  EXPECT_EQ(machine.memory.extra_ram_banks, 0U);  // sized only at the next power cycle
}

TEST(ConsoleTrace, StartStopDumpAndStatus) {
  Machine machine = program_machine(SETTINGS_PROGRAM);
  // With no argument, t prints the same text format_trace_status gives for the current trace.
  EXPECT_EQ(console(machine, "t"), format_trace_status(machine.trace) + "\n");
  EXPECT_EQ(console(machine, "t on"), "Trace started (every instruction).\n");
  EXPECT_EQ(machine.trace.mode, TraceMode::On);
  // Forty steps of the test loop leave forty records, as the status and stop lines confirm.
  for (int i = 0; i < 40; ++i) step_machine(machine);
  // The status line after stepping is matched literally, including its buffer capacity figure.
  EXPECT_EQ(console(machine, "t"), "Trace: on (toutes les instructions) - 40 instruction(s) en tampon (capacite 65536)\n");
  EXPECT_EQ(console(machine, "t off"), "Trace stopped. 40 instruction(s) kept.\n");
  EXPECT_EQ(machine.trace.mode, TraceMode::Off);
  // A dump with no count or a non-numeric one falls back to 32 records, and a count above the 40
  // recorded is passed to format_trace_dump unchanged.
  EXPECT_EQ(console(machine, "t dump"), format_trace_dump(machine.trace, 32));
  EXPECT_EQ(console(machine, "t dump abc"), format_trace_dump(machine.trace, 32));
  EXPECT_EQ(console(machine, "t dump 3"), format_trace_dump(machine.trace, 3));
  EXPECT_EQ(console(machine, "t dump 100"), format_trace_dump(machine.trace, 100));
  EXPECT_EQ(test::lines_of(console(machine, "t dump 3")).size(), 3U);
  EXPECT_EQ(console(machine, "t calls"), "Trace started (jumps, calls and returns only).\n");
  EXPECT_EQ(machine.trace.mode, TraceMode::Calls);
  // Switching to calls mode starts a new trace with an empty buffer.
  EXPECT_EQ(trace_record_count(machine.trace), 0U);
  const std::string usage = "Usage: t | t on | t calls | t off | t dump [n] | t save <file>\n";
  EXPECT_EQ(console(machine, "t bogus"), usage);
  EXPECT_EQ(console(machine, "t save"), "Usage: t save <file>\n");
}

// Named relative to a private working folder: the console splits its line at
// white space, and the temporary folder's path may hold a space.
TEST(ConsoleTrace, SaveWritesTheWholeDump) {
  test::TempHome home(true);
  Machine machine = program_machine(SETTINGS_PROGRAM);
  console(machine, "t on");
  for (int i = 0; i < 50; ++i) step_machine(machine);
  const std::filesystem::path file = "trace.txt";
  // Saving reports the record count and writes the TRACE_DUMP_ALL dump, so the file holds every
  // record, not the 32 of a default dump.
  EXPECT_EQ(console(machine, "t save " + file.string()), "50 instruction(s) written to " + file.string() + "\n");
  // Opened in binary so the comparison sees the bytes exactly as written.
  std::ifstream in(file, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), format_trace_dump(machine.trace, TRACE_DUMP_ALL));

  const std::string missing = "no-such-dir/t.txt";
  // A write into a missing folder prints the path followed by the system error text.
  EXPECT_EQ(console(machine, "t save " + missing), "Can't write " + missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace corvina
