// Breakpoints, watchpoints and the trace hook as the machine step runs them
// over a small program in RAM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/bus.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"
#include "core/machine/step.h"
#include "core/machine/trace.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

// 4000 NOP; 4001 NOP; 4002 JR 4000.
const std::vector<uint8_t> LOOP = {0x00, 0x00, 0x18, 0xFC};

TEST(Breakpoint, StopsBeforeTheInstructionThenPassesItOnce) {
  Machine machine = test::program_machine(LOOP);
  machine.breakpoints.insert(0x4001);
  take_log_messages();

  struct Row {
    uint16_t pc_before;
    uint32_t tstates;
    uint8_t running_after;
  };
  // NOP 4, breakpoint 0, NOP 4 (passes it), JR 12, NOP 4, breakpoint again.
  const std::vector<Row> rows = {
      {0x4000, 4, 1}, {0x4001, 0, 0}, {0x4001, 4, 0}, {0x4002, 12, 0}, {0x4000, 4, 0}, {0x4001, 0, 0},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(machine.cpu.main.pc, rows[i].pc_before);
    EXPECT_EQ(step_machine(machine), rows[i].tstates);
    EXPECT_EQ(machine.running, rows[i].running_after);
  }
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"Breakpoint reached at 0x4001 (Total Ticks: 4)",
                                                           "Breakpoint reached at 0x4001 (Total Ticks: 24)"}));
  EXPECT_EQ(machine.total_tstates, 24U);
}

TEST(Breakpoint, ClearedBreakpointNoLongerStops) {
  Machine machine = test::program_machine(LOOP);
  machine.breakpoints.insert(0x4001);
  machine.breakpoints.insert(0x4002);
  machine.breakpoints.erase(0x4001);
  take_log_messages();
  EXPECT_EQ(step_machine(machine), 4U);
  EXPECT_EQ(step_machine(machine), 4U);  // 4001 runs
  EXPECT_EQ(step_machine(machine), 0U);  // 4002 stops
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"Breakpoint reached at 0x4002 (Total Ticks: 8)"}));
}

TEST(Watchpoint, WriteStopsAfterTheInstructionWithThreeLogLines) {
  // 4000 LD A,$55; 4002 LD ($8000),A; 4005 NOP.
  Machine machine = test::program_machine({0x3E, 0x55, 0x32, 0x00, 0x80, 0x00});
  machine.watchpoints.insert(0x8000);
  take_log_messages();

  EXPECT_EQ(step_machine(machine), 8U);
  const uint64_t tstates_before = machine.total_tstates;
  EXPECT_EQ(step_machine(machine), 0U);
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(machine.total_tstates, tstates_before);
  EXPECT_EQ(read_byte(machine, 0x8000), 0x55);  // the write stands
  EXPECT_EQ(machine.cpu.main.pc, 0x4005);

  const std::vector<std::string> lines = take_log_messages();
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "Watchpoint hit: write to 0x8000 at PC 0x4002");
  EXPECT_EQ(lines[1], "32 00 80      LD ($8000),A");
  EXPECT_EQ(lines[2],
            "=== REGISTERS & STATUS ===\n"
            "PC :0x4005   SP : 0xC000\n"
            "S : 0  Z : 0  H : 0  P : 0  N : 0  C : 0\n"
            "BC : 0x0000  DE : 0x0000  HL : 0x0000  AF : 0x5500\n"
            "BC': 0x0000  DE': 0x0000  HL': 0x0000  AF': 0x0000\n"
            "IXH : 0x00  IXL : 0x00  IYH : 0x00  IYL : 0x00\n"
            "(SP) : 0x0000  IFF1 : false  IFF2 : false  IM : 0  Pending INT : false  Pending NMI : false\n");

  // Resuming runs on: a watchpoint stop leaves nothing to skip.
  machine.running = 1;
  EXPECT_EQ(step_machine(machine), 4U);
}

TEST(Watchpoint, OtherAddressesAndReadsDoNotStop) {
  // 4000 LD A,($8000); 4003 LD ($8001),A; 4006 PUSH AF (writes BFFE-BFFF).
  Machine machine = test::program_machine({0x3A, 0x00, 0x80, 0x32, 0x01, 0x80, 0xF5});
  machine.watchpoints.insert(0x8000);
  machine.watchpoints.insert(0xBFFE);
  EXPECT_EQ(step_machine(machine), 16U);  // LD A,(nn): 13 raw
  EXPECT_EQ(step_machine(machine), 16U);
  EXPECT_EQ(step_machine(machine), 0U);   // the push writes BFFF, then BFFE
  EXPECT_EQ(machine.running, 0);
}

TEST(TraceHook, CallsModeThroughTheStepKeepsOnlyTheReturn) {
  // 4000 NOP; 4001 LD A,5; 4003 EXX; 4004 RET (to 4000, from C000).
  Machine machine = test::program_machine({0x00, 0x3E, 0x05, 0xD9, 0xC9});
  test::poke(machine, 0xC000, {0x00, 0x40});
  start_trace(machine.trace, TraceMode::Calls);
  for (int i = 0; i < 4; ++i) step_machine(machine);
  ASSERT_EQ(trace_record_count(machine.trace), 1U);
  // C9 then the bytes after it (zeros), PC 4004, SP C000 before the RET.
  EXPECT_EQ(trace_record(machine.trace, 0), 0xC000'4004'0000'00C9ULL);
  EXPECT_EQ(format_trace_dump(machine.trace, 32), "4004  C9          RET                  SP:C000\n");
}

TEST(TraceHook, EveryInstructionThroughTheStep) {
  Machine machine = test::program_machine(LOOP);
  start_trace(machine.trace, TraceMode::On);
  for (int i = 0; i < 6; ++i) step_machine(machine);
  EXPECT_EQ(format_trace_dump(machine.trace, TRACE_DUMP_ALL),
            "4000  00          NOP                  SP:C000\n"
            "4001  00          NOP                  SP:C000\n"
            "4002  18 FC       JR $4000             SP:C000\n"
            "4000  00          NOP                  SP:C000\n"
            "4001  00          NOP                  SP:C000\n"
            "4002  18 FC       JR $4000             SP:C000\n");
  // A breakpoint stop runs nothing and records nothing.
  machine.breakpoints.insert(0x4000);
  EXPECT_EQ(step_machine(machine), 0U);
  EXPECT_EQ(trace_record_count(machine.trace), 6U);
}

TEST(TraceHook, SeventyThousandStepsKeepTheNewest) {
  // RAM is all NOPs: PC walks up from 4000 and wraps through 0000.
  Machine machine = test::program_machine({0x00});
  start_trace(machine.trace, TraceMode::On);
  for (int i = 0; i < 70'000; ++i) step_machine(machine);
  ASSERT_EQ(trace_record_count(machine.trace), 65'536U);
  EXPECT_EQ(trace_record_pc(trace_record(machine.trace, 0)), static_cast<uint16_t>(0x4000 + 4'464));
  EXPECT_EQ(trace_record_pc(trace_record(machine.trace, 65'535)), static_cast<uint16_t>(0x4000 + 69'999));
}

}  // namespace
}  // namespace corvina
