// Z80 programs run on the machine step, checking the CPC's frame and
// interrupt timing as a program sees it.
#include <gtest/gtest.h>

#include <vector>

#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

using test::poke;
using test::program_machine;

// The exact T-state at which the CRTC started the last VSYNC: the step that
// crossed into the line ran line_accumulator T-states past it.
uint64_t vsync_start_tstate(const Machine& machine) { return machine.total_tstates - machine.line_accumulator; }

TEST(TimingProgram, VsyncStartsEvery79872Tstates) {
  // 4000: DI / JR 4001h
  Machine machine = program_machine({0xF3, 0x18, 0xFE});
  std::vector<uint64_t> starts;
  for (int frame = 0; frame < 5; ++frame) {
    run_frame(machine);
    ASSERT_EQ(machine.frame_done, 1);
    starts.push_back(vsync_start_tstate(machine));
  }
  for (size_t i = 1; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(starts[i] - starts[i - 1], 79'872u);  // 312 lines of 64 us
  }
  EXPECT_EQ(machine.lines_per_frame, 312u);
  EXPECT_EQ(machine.interrupts_per_frame, 6u);
}

TEST(TimingProgram, SixInterruptsAFrameReachTheProgram) {
  // 4000: DI / IM 1 / LD SP,C000h / EI / HALT / JR 4007h
  Machine machine = program_machine({0xF3, 0xED, 0x56, 0x31, 0x00, 0xC0, 0xFB, 0x76, 0x18, 0xFD});
  // 0038: PUSH HL / LD HL,(8000h) / INC HL / LD (8000h),HL / POP HL / EI / RET
  poke(machine, 0x0038, {0xE5, 0x2A, 0x00, 0x80, 0x23, 0x22, 0x00, 0x80, 0xE1, 0xFB, 0xC9});
  run_frame(machine);  // up to the first VSYNC
  poke(machine, 0x8000, {0x00, 0x00});
  for (int frame = 0; frame < 50; ++frame) {
    run_frame(machine);
    ASSERT_EQ(machine.frame_done, 1);
  }
  const uint32_t counted = machine.memory.ram[0x8000] | (machine.memory.ram[0x8001] << 8);
  EXPECT_EQ(counted, 300u);
  EXPECT_EQ(machine.interrupts_per_frame, 6u);
  EXPECT_EQ(machine.lines_per_frame, 312u);
}

TEST(TimingProgram, FrameSliceEndsWithoutVsync) {
  // R7 := 255, a row the CRTC never reaches, so VSYNC never starts:
  // 4000: LD BC,BC07h / OUT (C),C / LD BC,BDFFh / OUT (C),C / JR 400Ah
  Machine machine = program_machine({0x01, 0x07, 0xBC, 0xED, 0x49, 0x01, 0xFF, 0xBD, 0xED, 0x49, 0x18, 0xFE});
  const uint32_t ran = run_frame(machine);
  EXPECT_EQ(machine.crtc.registers[7], 0xFF);
  EXPECT_EQ(machine.frame_done, 0);
  EXPECT_GE(ran, FRAME_SLICE_TSTATES);
  EXPECT_LT(ran, FRAME_SLICE_TSTATES + 32);
}

}  // namespace
}  // namespace corvina
