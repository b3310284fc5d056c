// The machine step: CPC wait states, interrupt acknowledge and cancel, and the
// debugger's hooks (breakpoints, watchpoints, unimplemented-opcode reports).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "support/program_machine.h"
#include "z80/registers.h"

namespace corvina {
namespace {

using test::program_machine;

struct WaitStateCase {
  const char* name;
  std::vector<uint8_t> program;  // at 0x4000 unless origin says otherwise
  std::function<void(Machine&)> setup;
  uint32_t expected;
  uint16_t origin = 0x4000;
};

// One step of each instruction: the raw Z80 time rounded up to whole
// microseconds, plus one for the instructions whose memory cycles the gate
// array delays.
TEST(MachineStep, WaitStatesRoundAndPenalise) {
  const std::vector<WaitStateCase> cases = {
      {"NOP (4)", {0x00}, nullptr, 4},
      {"LD A,n (7)", {0x3E, 0x12}, nullptr, 8},
      {"ADD HL,BC (11)", {0x09}, nullptr, 12},
      {"JP nn (10)", {0xC3, 0x00, 0x40}, nullptr, 12},
      {"CALL nn (17)", {0xCD, 0x00, 0x50}, nullptr, 20},
      {"PUSH BC (11)", {0xC5}, nullptr, 16},
      {"RST 38h (11)", {0xFF}, nullptr, 16},
      {"EX (SP),HL (19)", {0xE3}, nullptr, 24},
      {"LD HL,(nn) (16)", {0x2A, 0x00, 0x80}, nullptr, 20},
      {"LD (nn),HL (16)", {0x22, 0x00, 0x80}, nullptr, 20},
      {"LDI (16)", {0xED, 0xA0}, [](Machine& m) { set_hl(m.cpu.main, 0x8000); set_de(m.cpu.main, 0x9000); }, 20},
      // BC = FFFF selects no device.
      {"OUT (C),A (12)", {0xED, 0x79}, [](Machine& m) { set_bc(m.cpu.main, 0xFFFF); }, 12},
      {"IN A,(C) (12)", {0xED, 0x78}, [](Machine& m) { set_bc(m.cpu.main, 0xFFFF); }, 16},
      {"LD (nn),BC (20)", {0xED, 0x43, 0x00, 0x80}, nullptr, 24},
      {"LD IX,nn (14)", {0xDD, 0x21, 0x34, 0x12}, nullptr, 16},
      {"PUSH IX (15)", {0xDD, 0xE5}, nullptr, 20},
      {"LD IX,(nn) (20)", {0xDD, 0x2A, 0x00, 0x80}, nullptr, 24},
      {"LD (IY+d),n (19)", {0xFD, 0x36, 0x01, 0x55}, [](Machine& m) { set_iy(m.cpu.main, 0x8000); }, 24},
      {"EX (SP),IX (23)", {0xDD, 0xE3}, nullptr, 28},
      // The opcode bytes are read before the instruction runs: LD (HL),A
      // writing a PUSH opcode over itself is still LD (HL),A.
      {"LD (HL),A over itself (7)", {0x77}, [](Machine& m) { set_hl(m.cpu.main, 0x4000); m.cpu.main.a = 0xC5; }, 8},
      // OUT (C),C paging in a lower ROM full of PUSH opcodes under its own
      // address is still OUT (C),C.
      {"OUT (C),C paging in ROM (12)",
       {0xED, 0x49},
       [](Machine& m) {
         std::fill(m.memory.lower_rom.begin(), m.memory.lower_rom.end(), uint8_t{0xC5});
         set_bc(m.cpu.main, 0x7F80);  // gate array: mode 0, both ROMs enabled
       },
       12, 0x0000},
  };
  for (const WaitStateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine = program_machine(c.program, c.origin);
    if (c.setup) c.setup(machine);
    EXPECT_EQ(step_machine(machine), c.expected);
    EXPECT_EQ(machine.total_tstates, c.expected);
  }
}

TEST(MachineStep, WaitStateRuleCountsAZeroStepAsOneMicrosecond) {
  EXPECT_EQ(apply_wait_states(0, 0x00, 0x00), 4u);
  EXPECT_EQ(apply_wait_states(5, 0x00, 0x00), 8u);
  EXPECT_EQ(apply_wait_states(13, 0xF5, 0x00), 20u);
}

TEST(MachineStep, HaltIdlesOneMicrosecondPerStep) {
  Machine machine = program_machine({0x76});  // HALT
  EXPECT_EQ(step_machine(machine), 4u);
  EXPECT_EQ(step_machine(machine), 4u);
  EXPECT_EQ(machine.cpu.main.pc, 0x4000);
}

// The gate array sees the acknowledge and clears bit 5 of its line count.
TEST(MachineStep, AcceptedInterruptClearsCounterBit5AndTheRequest) {
  Machine machine = program_machine({0x00});
  machine.cpu.interrupt_mode = 1;
  machine.cpu.iff1 = machine.cpu.iff2 = true;
  machine.cpu.int_pending = 1;
  machine.cpu.data_bus = 0xFF;
  machine.interrupt_requested = 1;
  machine.interrupt_line_counter = 40;
  EXPECT_EQ(step_machine(machine), 16u);  // 11 + 2 for the acknowledge
  EXPECT_EQ(machine.cpu.main.pc, 0x0038);
  EXPECT_EQ(machine.interrupt_line_counter, 8u);
  EXPECT_EQ(machine.interrupt_requested, 0);
  EXPECT_EQ(machine.cpu.int_pending, 0);
}

TEST(MachineStep, RequestNotAcceptedLeavesTheCounter) {
  Machine machine = program_machine({0x00});  // interrupts disabled after reset
  machine.cpu.int_pending = 1;
  machine.interrupt_requested = 1;
  machine.interrupt_line_counter = 40;
  step_machine(machine);
  EXPECT_EQ(machine.interrupt_line_counter, 40u);
  EXPECT_EQ(machine.interrupt_requested, 1);
  EXPECT_EQ(machine.cpu.int_pending, 1);
}

TEST(MachineStep, GateArrayInterruptResetDropsThePendingInterrupt) {
  // LD BC,7F00h / LD A,9Ch / OUT (C),A: mode 0, both ROMs off, interrupt reset
  Machine machine = program_machine({0x01, 0x00, 0x7F, 0x3E, 0x9C, 0xED, 0x79});
  step_machine(machine);
  step_machine(machine);
  machine.cpu.int_pending = 1;
  machine.interrupt_requested = 1;
  machine.interrupt_line_counter = 20;
  EXPECT_EQ(step_machine(machine), 12u);
  EXPECT_EQ(machine.cpu.int_pending, 0);
  EXPECT_EQ(machine.interrupt_requested, 0);
  EXPECT_EQ(machine.interrupt_cancel, 0);
  EXPECT_EQ(machine.interrupt_line_counter, 0u);
  EXPECT_EQ(machine.screen_mode, 0);
}

TEST(MachineStep, BreakpointStopsThenLetsTheInstructionRunOnce) {
  (void)take_log_messages();
  Machine machine = program_machine({0x00, 0x18, 0xFD});  // NOP / JR 4000h
  machine.breakpoints.insert(0x4000);
  EXPECT_EQ(step_machine(machine), 0u);
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(machine.skip_breakpoint_once, 1);
  EXPECT_EQ(machine.cpu.main.pc, 0x4000);
  machine.running = 1;  // "g"
  EXPECT_EQ(step_machine(machine), 4u);
  EXPECT_EQ(machine.skip_breakpoint_once, 0);
  EXPECT_EQ(step_machine(machine), 12u);
  EXPECT_EQ(step_machine(machine), 0u);
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"Breakpoint reached at 0x4000 (Total Ticks: 0)",
                                                           "Breakpoint reached at 0x4000 (Total Ticks: 16)"}));
}

TEST(MachineStep, RunFrameStopsAtABreakpoint) {
  (void)take_log_messages();
  Machine machine = program_machine({0x00, 0x00, 0x18, 0xFC});  // NOP / NOP / JR 4000h
  machine.breakpoints.insert(0x4001);
  EXPECT_EQ(run_frame(machine), 4u);
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(run_frame(machine), 0u);  // paused: nothing runs
  (void)take_log_messages();
}

TEST(MachineStep, WatchpointStopsAfterTheWritingInstruction) {
  (void)take_log_messages();
  // LD A,55h / LD (8000h),A
  Machine machine = program_machine({0x3E, 0x55, 0x32, 0x00, 0x80});
  machine.watchpoints.insert(0x8000);
  EXPECT_EQ(step_machine(machine), 8u);
  const uint64_t before = machine.total_tstates;
  EXPECT_EQ(step_machine(machine), 0u);
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(machine.total_tstates, before);
  EXPECT_EQ(machine.watch_hit.hit, 0);
  EXPECT_EQ(read_ram_byte(machine.memory, 0x8000), 0x55);  // the write stands
  EXPECT_EQ(machine.skip_breakpoint_once, 0);
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Watchpoint hit: write to 0x8000 at PC 0x4002");
  EXPECT_NE(log[1].find("LD ($8000),A"), std::string::npos) << log[1];
}

// The Z80 core runs every opcode, so the record an unknown one would leave is
// planted before each step.
TEST(MachineStep, TenUnimplementedOpcodesAreReportedThenSilenced) {
  (void)take_log_messages();
  Machine machine = program_machine(std::vector<uint8_t>(16, 0x00));
  for (uint16_t i = 0; i < 11; ++i) {
    machine.cpu.unknown_opcode = UnknownOpcode{static_cast<uint16_t>(0x4000 + i)};
    EXPECT_EQ(step_machine(machine), 4u);
    EXPECT_FALSE(machine.cpu.unknown_opcode.has_value());
  }
  EXPECT_EQ(machine.unimplemented_count, 10u);
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 11u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const std::string prefix = "Unimplemented instruction at 0x400" + std::to_string(i) + ": ";
    EXPECT_EQ(log[i].rfind(prefix, 0), 0u) << log[i];
    EXPECT_NE(log[i].find("NOP"), std::string::npos) << log[i];
  }
  EXPECT_EQ(log[10], "(further occurrences silenced, see the hardware status)");
}

TEST(MachineStep, TotalTstatesAndDevicesAdvanceByTheRoundedCount) {
  Machine machine = program_machine({0x3E, 0x12});  // LD A,n: 7 -> 8
  machine.fdc.with([](Fdc& fdc) { fdc.busy_timer = 5; });
  step_machine(machine);
  EXPECT_EQ(machine.total_tstates, 8u);
  EXPECT_EQ(machine.line_accumulator, 8u);
  machine.fdc.with([](const Fdc& fdc) {
    EXPECT_EQ(fdc.rotation_clock, 8u);
    EXPECT_EQ(fdc.busy_timer, 0u);
  });
  flush_psg_sound(machine.psg);  // the sound runs in batches
  EXPECT_EQ(machine.psg.sound.tstate_remainder, 0u);
  EXPECT_EQ(machine.psg.sound.prescaler, 2u);  // two 1 MHz ticks
}

}  // namespace
}  // namespace corvina
