// run_frame lets the CPU run alone between device events and clocks the
// devices once per run; stepping the machine one instruction at a time must
// give exactly the same machine, picture and sound. The program below works
// against every catch-up the runs rely on: screen writes just behind and
// ahead of the beam, border and ink changes, AY register writes, port reads,
// a moving screen start, interrupts, block copies, a host key press.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/chips/psg.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "support/golden_run.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

// LD A,R gives the program its varying values and delays.
const std::vector<uint8_t> PROGRAM = {
    0xED, 0x56,              // IM 1
    0xFB,                    // EI
    0x21, 0x00, 0xC0,        // LD HL,C000
    // loop (4004h): two screen bytes, HL kept inside C000-FFFF
    0xED, 0x5F, 0x77, 0x23, 0x77, 0x7C, 0xF6, 0xC0, 0x67,
    // border and ink 1 from R
    0x01, 0x10, 0x7F, 0xED, 0x49, 0xED, 0x5F, 0xE6, 0x1F, 0xF6, 0x40, 0xED, 0x79,
    0x0E, 0x01, 0xED, 0x49, 0xED, 0x5F, 0xE6, 0x1F, 0xF6, 0x40, 0xED, 0x79,
    // AY register 8 (channel A's amplitude) from R, through the PPI
    0x01, 0x08, 0xF4, 0xED, 0x49, 0x01, 0xC0, 0xF6, 0xED, 0x49, 0x0E, 0x00, 0xED, 0x49,
    0xED, 0x5F, 0xE6, 0x0F, 0x06, 0xF4, 0xED, 0x79, 0x01, 0x80, 0xF6, 0xED, 0x49, 0x0E, 0x00, 0xED, 0x49,
    // PPI port B (VSYNC, tape bit)
    0x01, 0x00, 0xF5, 0xED, 0x78,
    // CRTC R13: the screen start moves by a few characters
    0x01, 0x0D, 0xBC, 0xED, 0x49, 0xED, 0x5F, 0xE6, 0x07, 0x01, 0x00, 0xBD, 0xED, 0x79,
    // a delay of 1-64 DJNZ turns
    0xED, 0x5F, 0xE6, 0x3F, 0x3C, 0x47, 0x10, 0xFE,
    // 64 bytes of this program copied onto the screen page at H00h
    0xE5, 0x54, 0x1E, 0x00, 0x21, 0x00, 0x40, 0x01, 0x40, 0x00, 0xED, 0xB0, 0xE1,
    0xC3, 0x04, 0x40,        // JP loop
};

Machine program_cpc() {
  Machine machine = test::program_machine(PROGRAM);
  test::poke(machine, 0x0038, {0xFB, 0xC9});  // the interrupt handler: EI, RET
  for (uint32_t a = 0xC000; a < 0x10000; ++a) machine.memory.ram[a] = static_cast<uint8_t>(a * 13 + (a >> 7));
  return machine;
}

// run_frame as it was before the runs: one step_machine at a time.
void step_one_frame(Machine& machine) {
  machine.frame_done = 0;
  uint32_t tstates = 0;
  while (machine.running != 0 && machine.frame_done == 0 && tstates < FRAME_SLICE_TSTATES) {
    tstates += step_machine(machine);
  }
}

TEST(BatchEquivalence, RunsGiveTheMachineOfSingleSteps) {
  Machine batched = program_cpc();
  Machine stepped = program_cpc();
  FrameBuffer batched_frame;
  FrameBuffer stepped_frame;
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 7) {
      // A host key goes down (and up again) through the timed key events.
      for (Machine* machine : {&batched, &stepped}) {
        queue_key_event(machine->psg, 8, 2, true);
        queue_key_event(machine->psg, 8, 2, false);
      }
    }
    run_frame(batched);
    step_one_frame(stepped);
    ASSERT_EQ(batched.total_tstates, stepped.total_tstates);
    // Taking the samples brings the sound generator up to date, however its
    // time was batched.
    ASSERT_EQ(take_psg_samples(batched.psg), take_psg_samples(stepped.psg));
    ASSERT_EQ(test::machine_state_hash(batched), test::machine_state_hash(stepped));
    render_screen(batched, batched_frame);
    render_screen(stepped, stepped_frame);
    ASSERT_TRUE(batched_frame.pixels == stepped_frame.pixels);
  }
  // The program really raced the beam: interrupts were taken and the AY
  // played.
  EXPECT_GT(batched.interrupts_per_frame, 0U);
  EXPECT_NE(batched.psg.registers[8], 0);
}

}  // namespace
}  // namespace corvina
