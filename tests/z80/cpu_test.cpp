// Hand-built cases for the Z80 core: the behaviour that the reference suites
// (FUSE tests, exercisers) do not reach or reach only indirectly: interrupt
// paths and their T-states, the EI delay, HALT, R counting, lone prefixes,
// block repeats, Q, the ED IM mirrors and MEMPTR after INI/IND and RRD/RLD.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/flat_bus.h"
#include "z80/cpu.h"

namespace corvina {
namespace {

// Logs the full 16-bit address of each port read before returning the fixed port_in_value, so
// cases can check which register drove the upper address byte.
struct RecordingBus : test::FlatBus {
  std::vector<uint16_t> port_reads;
  uint8_t port_in(uint16_t port) {
    port_reads.push_back(port);
    return port_in_value;
  }
};

// One scenario: the program loaded at 0000h, optional setup, the T-states expected from each
// run_instruction call, and an optional check run after the last step.
struct StepCase {
  std::string name;
  std::vector<uint8_t> program;  // loaded at 0x0000
  std::function<void(Z80Cpu&, RecordingBus&)> setup;
  // The length of this list also sets how many instructions are run.
  std::vector<uint32_t> step_tstates;  // one entry per step run
  std::function<void(const Z80Cpu&, const RecordingBus&)> check;
};

// Each case runs on its own new bus and CPU, and setup runs after the program load, so setup can
// overwrite program bytes or memory.
void run_cases(const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bus = std::make_unique<RecordingBus>();
    bus->load(0x0000, c.program);
    Z80Cpu cpu;
    if (c.setup) c.setup(cpu, *bus);
    // Every step's T-state count is compared, and the step index is added to any failure message.
    for (size_t step = 0; step < c.step_tstates.size(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      EXPECT_EQ(run_instruction(cpu, *bus), c.step_tstates[step]);
    }
    if (c.check) c.check(cpu, *bus);
  }
}

TEST(Z80Control, BranchesTakeTheirTakenAndNotTakenTimes) {
  run_cases({
      {"DJNZ with B = 1 falls through", {0x10, 0x05}, [](Z80Cpu& cpu, RecordingBus&) {
         // B = 1 decrements to 0, so the branch falls through in 8 T-states; WZ is preset so the
         // check shows that a DJNZ which is not taken leaves WZ alone.
         cpu.main.b = 1;
         cpu.main.wz = 0x4242;
       }, {8}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.b, 0);
         EXPECT_EQ(cpu.main.pc, 0x0002);
         EXPECT_EQ(cpu.main.wz, 0x4242);
       }},
      {"DJNZ with B = 0 loops 256 times", {0x10, 0xFE}, nullptr, std::vector<uint32_t>(255, 13),
       [](const Z80Cpu& cpu, const RecordingBus&) {
         // With B = 0 the first DJNZ makes it FFh, and offset FEh (-2) loops back to 0000h; after
         // 255 taken steps of 13 T-states B is 1, one short of the fall-through.
         EXPECT_EQ(cpu.main.b, 1);
         EXPECT_EQ(cpu.main.pc, 0x0000);
       }},
      {"JR NZ not taken", {0x20, 0x10}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.flags.zero = 1; }, {7},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.pc, 0x0002); }},
      {"JR NZ taken", {0x20, 0x10}, nullptr, {12}, [](const Z80Cpu& cpu, const RecordingBus&) {
         // The offset is added to the address after the two-byte JR: 0002h + 10h = 0012h, and WZ
         // takes the target too.
         EXPECT_EQ(cpu.main.pc, 0x0012);
         EXPECT_EQ(cpu.main.wz, 0x0012);
       }},
      {"RET Z taken", {0xC8}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // Z is set so the return is taken (11 T-states) and pops 1234h from 8000h; the next case
         // leaves Z clear and takes 5 T-states.
         cpu.main.flags.zero = 1;
         cpu.main.sp = 0x8000;
         bus.write_word(0x8000, 0x1234);
       }, {11}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.pc, 0x1234);
         EXPECT_EQ(cpu.main.sp, 0x8002);
       }},
      {"RET Z not taken", {0xC8}, nullptr, {5},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.pc, 0x0001); }},
      {"CALL NC taken", {0xD4, 0x34, 0x12}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.sp = 0x8000; }, {17},
       [](const Z80Cpu& cpu, const RecordingBus& bus) {
         // The return address 0003h (after the three-byte CALL) is pushed at SP - 2 = 7FFEh.
         EXPECT_EQ(cpu.main.pc, 0x1234);
         EXPECT_EQ(cpu.main.wz, 0x1234);
         EXPECT_EQ(bus.read_word(0x7FFE), 0x0003);
       }},
      {"CALL NC not taken", {0xD4, 0x34, 0x12}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.flags.carry = 1; },
       {10}, [](const Z80Cpu& cpu, const RecordingBus&) {
         // The operand is still read into WZ when the call is not taken; PC only skips past it.
         EXPECT_EQ(cpu.main.pc, 0x0003);
         EXPECT_EQ(cpu.main.wz, 0x1234);
       }},
      {"RST 38h from memory pushes the next address", {0x00, 0xFF},
       [](Z80Cpu& cpu, RecordingBus&) { cpu.main.sp = 0x8000; }, {4, 11},
       [](const Z80Cpu& cpu, const RecordingBus& bus) {
         // The NOP at 0000h is the first step; the RST at 0001h pushes 0002h, the address after
         // its one byte.
         EXPECT_EQ(cpu.main.pc, 0x0038);
         EXPECT_EQ(bus.read_word(0x7FFE), 0x0002);
       }},
  });
}

TEST(Z80Loads, MemptrAndPortAddresses) {
  run_cases({
      {"LD (1234h),A", {0x32, 0x34, 0x12}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.a = 0x56; }, {13},
       [](const Z80Cpu& cpu, const RecordingBus& bus) {
         // LD (nn),A sets WZ to A in the high byte and the low byte of nn + 1: 56h and 35h give
         // 5635h.
         EXPECT_EQ(bus.memory[0x1234], 0x56);
         EXPECT_EQ(cpu.main.wz, 0x5635);
       }},
      {"IN A,(FEh)", {0xDB, 0xFE}, [](Z80Cpu& cpu, RecordingBus& bus) {
         cpu.main.a = 0x12;
         bus.port_in_value = 0x9A;
       }, {11}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         // The port address puts A in the high byte and the operand in the low byte, 12FEh, and WZ
         // becomes that address + 1.
         EXPECT_EQ(bus.port_reads, std::vector<uint16_t>{0x12FE});
         EXPECT_EQ(cpu.main.a, 0x9A);
         EXPECT_EQ(cpu.main.wz, 0x12FF);
       }},
      {"PUSH AF, POP AF", {0xF5, 0xC1, 0xC5, 0xF1}, [](Z80Cpu& cpu, RecordingBus&) {
         // AF is pushed, popped into BC, pushed again and popped back into AF, so all eight F
         // bits, X and Y included, must survive the trip through memory.
         cpu.main.sp = 0x8000;
         cpu.main.a = 0x12;
         cpu.main.flags = unpack_flags(0xD7);
       }, {11, 10, 11, 10}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(bus.memory[0x7FFE], 0xD7);  // F at the lower address
         EXPECT_EQ(bus.memory[0x7FFF], 0x12);
         EXPECT_EQ(pack_af(cpu.main), 0x12D7);
       }},
  });
}

TEST(Z80Halt, IdlesOnTheHaltOpcodeCountingR) {
  run_cases({
      {"HALT with interrupts closed", {0x76}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.r = 0x80; },
       std::vector<uint32_t>(129, 4), [](const Z80Cpu& cpu, const RecordingBus&) {
         // PC stays on the HALT opcode, and each 4 T-state idle step counts into R like an opcode
         // fetch.
         EXPECT_TRUE(cpu.halted);
         EXPECT_EQ(cpu.main.pc, 0x0000);
         // One fetch plus 128 idle cycles: the low bits wrap back to 1, bit 7 kept.
         EXPECT_EQ(cpu.main.r, 0x81);
       }},
      {"interrupt while halted resumes after the HALT", {0xFB, 0x76}, [](Z80Cpu& cpu, RecordingBus&) {
         // EI then HALT; run_cases only runs the listed steps, so the interrupt is raised in the
         // check on a copy of the halted CPU.
         cpu.interrupt_mode = 1;
         cpu.main.sp = 0x8000;
       }, {4, 4}, [](const Z80Cpu& cpu_after_halt, const RecordingBus&) {
         // The check gets const references, so the CPU is copied and a new bus is loaded with the
         // same program to keep running.
         Z80Cpu cpu = cpu_after_halt;
         RecordingBus bus;
         bus.load(0x0000, {0xFB, 0x76});
         cpu.int_pending = 1;
         cpu.data_bus = 0xFF;
         // Mode 1 acceptance takes 13 T-states and pushes 0002h, the address after the HALT rather
         // than the HALT itself.
         EXPECT_EQ(run_instruction(cpu, bus), 13u);
         EXPECT_FALSE(cpu.halted);
         EXPECT_EQ(cpu.main.pc, 0x0038);
         EXPECT_EQ(bus.read_word(0x7FFE), 0x0002);
       }},
      {"NMI while halted pushes the address after the HALT", {0x76}, [](Z80Cpu& cpu, RecordingBus&) {
         cpu.main.sp = 0x8000;
         cpu.iff1 = true;
       }, {4, 4}, [](const Z80Cpu& cpu_after_halt, const RecordingBus&) {
         Z80Cpu cpu = cpu_after_halt;
         RecordingBus bus;
         cpu.nmi_pending = true;
         // The NMI takes 11 T-states; iff1 was set in setup, so IFF2 ending true shows IFF1 was
         // kept in IFF2 before IFF1 was cleared.
         EXPECT_EQ(run_instruction(cpu, bus), 11u);
         EXPECT_FALSE(cpu.halted);
         EXPECT_FALSE(cpu.nmi_pending);
         EXPECT_FALSE(cpu.iff1);
         EXPECT_TRUE(cpu.iff2);
         EXPECT_EQ(cpu.main.pc, 0x0066);
         EXPECT_EQ(cpu.main.wz, 0x0066);
         EXPECT_EQ(bus.read_word(0x7FFE), 0x0001);
       }},
  });
}

TEST(Z80Interrupts, AcceptancePathsAndTstates) {
  run_cases({
      {"EI delays acceptance by one instruction", {0xFB, 0x00, 0x00}, [](Z80Cpu& cpu, RecordingBus&) {
         // The interrupt is pending from the start, but it is only taken after the NOP that
         // follows EI: the steps are 4, 4 and then 13 for the acceptance, and 0002h is pushed.
         cpu.interrupt_mode = 1;
         cpu.int_pending = 1;
         cpu.data_bus = 0xFF;
         cpu.main.sp = 0x8000;
       }, {4, 4, 13}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.pc, 0x0038);
         EXPECT_EQ(bus.read_word(0x7FFE), 0x0002);
         EXPECT_EQ(cpu.int_pending, 0);
         EXPECT_FALSE(cpu.iff1);
         EXPECT_FALSE(cpu.iff2);
         EXPECT_TRUE(cpu.int_acknowledged);
       }},
      {"mode 2 reads the vector at (I << 8) | data bus", {0x00}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // The vector address is (80h << 8) | FFh = 80FFh, and the word read from 80FFh and 8100h
         // gives 1234h, crossing the page boundary.
         cpu.interrupt_mode = 2;
         cpu.iff1 = cpu.iff2 = true;
         cpu.int_pending = 1;
         cpu.data_bus = 0xFF;
         cpu.main.i = 0x80;
         cpu.main.sp = 0x9000;
         bus.memory[0x80FF] = 0x34;
         bus.memory[0x8100] = 0x12;
       }, {19}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.pc, 0x1234);
         EXPECT_EQ(cpu.main.wz, 0x1234);
         EXPECT_EQ(bus.read_word(0x8FFE), 0x0000);
         EXPECT_EQ(cpu.int_pending, 0);
         // 0000h is pushed because the interrupt is taken before the NOP runs, and R = 1 because
         // the acceptance itself counts once in R.
         EXPECT_EQ(cpu.main.r, 1);
       }},
      {"mode 0 runs the data bus byte (RST 38h)", {0x00}, [](Z80Cpu& cpu, RecordingBus&) {
         // interrupt_mode is left at 0, so the data bus byte FFh runs as RST 38h in 13 T-states.
         cpu.iff1 = cpu.iff2 = true;
         cpu.int_pending = 1;
         cpu.data_bus = 0xFF;
         cpu.main.sp = 0x9000;
       }, {13}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.pc, 0x0038);
         EXPECT_EQ(bus.read_word(0x8FFE), 0x0000);
       }},
      {"NMI is taken with interrupts closed", {0x00}, [](Z80Cpu& cpu, RecordingBus&) {
         // IFF1 stays clear, yet the NMI is taken; int_pending stays 1, so the maskable request is
         // still waiting afterwards.
         cpu.nmi_pending = true;
         cpu.int_pending = 1;
         cpu.main.pc = 0x0000;
         cpu.main.sp = 0x9000;
       }, {11}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.pc, 0x0066);
         EXPECT_EQ(bus.read_word(0x8FFE), 0x0000);
         EXPECT_EQ(cpu.int_pending, 1);
       }},
      {"DI closes at once", {0xFB, 0xF3, 0x00}, [](Z80Cpu& cpu, RecordingBus&) {
         // The DI runs in EI's one-instruction delay, so the pending interrupt is never taken, and
         // the three steps just walk PC to 0003h.
         cpu.int_pending = 1;
         cpu.interrupt_mode = 1;
       }, {4, 4, 4}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.pc, 0x0003);
         EXPECT_EQ(cpu.ei_delay, 0);
       }},
      {"SCF after an acceptance takes X and Y from F | A", {0x37}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // Step one takes a mode 2 interrupt through the word 0000h at 00FFh, so SCF at 0000h runs
         // next; acceptance leaves q at 0, so X and Y come from F | A = 08h | 20h, plus C, giving
         // 29h.
         cpu.iff1 = cpu.iff2 = true;
         cpu.interrupt_mode = 2;
         cpu.int_pending = 1;
         cpu.main.sp = 0x9000;
         cpu.main.flags = unpack_flags(0x08);
         cpu.main.a = 0x20;
         cpu.q = 0x08;  // as if the previous instruction had set F
         cpu.data_bus = 0xFF;
         bus.write_word(0x00FF, 0x0000);
       }, {19, 4}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(pack_flags(cpu.main.flags), 0x29);
       }},
      {"LD A,I right after EI with an interrupt waiting: P/V = 0", {0xFB, 0xED, 0x57},
       [](Z80Cpu& cpu, RecordingBus&) {
         cpu.interrupt_mode = 1;
         cpu.int_pending = 1;
         cpu.main.sp = 0x8000;
       }, {4, 9, 13}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.flags.parity_overflow, 0);
         EXPECT_EQ(bus.read_word(0x7FFE), 0x0003);
       }},
      {"LD A,I after EI with no interrupt: P/V = IFF2", {0xFB, 0xED, 0x57}, nullptr, {4, 9},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.flags.parity_overflow, 1); }},
  });
}

TEST(Z80Prefixes, LonePrefixesAndIndexedForms) {
  run_cases({
      {"DD 00 is two steps", {0xDD, 0x00}, nullptr, {4, 4}, [](const Z80Cpu& cpu, const RecordingBus&) {
         // A lone DD and the NOP are separate 4 T-state steps, and each is an opcode fetch, so R
         // ends at 2.
         EXPECT_EQ(cpu.main.pc, 0x0002);
         EXPECT_EQ(cpu.main.r, 2);
       }},
      {"DD DD 21 34 12 loads IX after a lone DD", {0xDD, 0xDD, 0x21, 0x34, 0x12}, nullptr, {4, 14},
       [](const Z80Cpu& cpu, const RecordingBus&) {
         // The first DD is its own 4 T-state step and the second prefixes LD IX,nn in 14 T-states;
         // three opcode fetches (DD, DD, 21h) leave R at 3.
         EXPECT_EQ(get_ix(cpu.main), 0x1234);
         EXPECT_EQ(cpu.main.pc, 0x0005);
         EXPECT_EQ(cpu.main.r, 3);
       }},
      {"DD 41 is LD B,C", {0xDD, 0x41}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.c = 0x5A; }, {8},
       [](const Z80Cpu& cpu, const RecordingBus&) {
         // DD 41 runs as one 8 T-state step, while the next case, DD 80, splits into a lone DD
         // step and a plain ADD A,B.
         EXPECT_EQ(cpu.main.b, 0x5A);
         EXPECT_EQ(cpu.main.pc, 0x0002);
       }},
      {"DD 80 is a lone DD then ADD A,B", {0xDD, 0x80}, [](Z80Cpu& cpu, RecordingBus&) { cpu.main.b = 3; },
       {4, 4}, [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.a, 3); }},
      {"FD 26 loads IYh", {0xFD, 0x26, 0x77}, nullptr, {11},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.iyh, 0x77); }},
      {"DD 66 d loads the real H", {0xDD, 0x66, 0x01}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // With a memory operand the prefix only changes the address: H is loaded from IX + 1 =
         // 2001h, IXh stays 20h and WZ takes 2001h.
         set_ix(cpu.main, 0x2000);
         bus.memory[0x2001] = 0xAB;
       }, {19}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.h, 0xAB);
         EXPECT_EQ(cpu.main.ixh, 0x20);
         EXPECT_EQ(cpu.main.wz, 0x2001);
       }},
      {"DD CB 05 06 rotates (IX+5)", {0xDD, 0xCB, 0x05, 0x06}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // RLC of 81h gives 03h at IX + 5 in 23 T-states; R rises by only 2, so neither the
         // displacement nor the final opcode byte counts as an opcode fetch.
         set_ix(cpu.main, 0x1000);
         bus.memory[0x1005] = 0x81;
       }, {23}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(bus.memory[0x1005], 0x03);
         EXPECT_EQ(cpu.main.wz, 0x1005);
         EXPECT_EQ(cpu.main.b, 0x00);
         EXPECT_EQ(cpu.main.pc, 0x0004);
         EXPECT_EQ(cpu.main.r, 2);
       }},
      {"DD CB 05 00 also loads B", {0xDD, 0xCB, 0x05, 0x00}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // Opcode 00h is RLC with register B, so B also receives the rotated 03h, unlike opcode
         // 06h above.
         set_ix(cpu.main, 0x1000);
         bus.memory[0x1005] = 0x81;
       }, {23}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(bus.memory[0x1005], 0x03);
         EXPECT_EQ(cpu.main.b, 0x03);
       }},
      {"DD CB FF 46 takes X and Y from the address high byte", {0xDD, 0xCB, 0xFF, 0x46},
       [](Z80Cpu& cpu, RecordingBus& bus) {
         // Displacement FFh is -1, giving address 0FFFh; bit 0 of 01h is set, so Z is clear, and X
         // and Y come from the high address byte 0Fh, not from the data.
         set_ix(cpu.main, 0x1000);
         bus.memory[0x0FFF] = 0x01;
       }, {20}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.flags.zero, 0);
         EXPECT_EQ(cpu.main.flags.bit3, 1);  // 0x0F: bit 3 set
         EXPECT_EQ(cpu.main.flags.bit5, 0);  // bit 5 clear
         EXPECT_EQ(cpu.main.wz, 0x0FFF);
       }},
      {"ED 00 is an 8 T-state no-op", {0xED, 0x00}, nullptr, {8},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.pc, 0x0002); }},
      {"ED FF is an 8 T-state no-op", {0xED, 0xFF}, nullptr, {8},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.pc, 0x0002); }},
      {"ED 77 is an 8 T-state no-op", {0xED, 0x77}, nullptr, {8},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.pc, 0x0002); }},
      {"RETI restores IFF1 from IFF2", {0xED, 0x4D}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // Only IFF2 is set, so IFF1 being true afterwards shows RETI copied IFF2 into IFF1.
         cpu.iff2 = true;
         cpu.main.sp = 0x8000;
         bus.write_word(0x8000, 0x4321);
       }, {14}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_TRUE(cpu.iff1);
         EXPECT_EQ(cpu.main.pc, 0x4321);
       }},
      {"LD R,A then 127 NOPs", [] {
         std::vector<uint8_t> program(2 + 127, 0x00);
         // A = 80h sets R to 80h, and 127 NOP fetches then add 7Fh to the low seven bits while bit
         // 7 is kept, giving FFh.
         program[0] = 0xED;
         program[1] = 0x4F;
         return program;
       }(), [](Z80Cpu& cpu, RecordingBus&) { cpu.main.a = 0x80; }, [] {
         std::vector<uint32_t> steps(128, 4);
         steps[0] = 9;
         return steps;
       }(), [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.r, 0xFF); }},
  });
}

TEST(Z80Prefixes, ImMirrorsSetTheModeAsTheRealChip) {
  const struct {
    uint8_t opcode;
    uint8_t mode;
  } mirrors[] = {{0x46, 0}, {0x4E, 0}, {0x56, 1}, {0x5E, 2}, {0x66, 0}, {0x6E, 0}, {0x76, 1}, {0x7E, 2}};
  for (const auto& mirror : mirrors) {
    SCOPED_TRACE(mirror.opcode);
    RecordingBus bus;
    bus.load(0, {0xED, mirror.opcode});
    Z80Cpu cpu;
    // Starting from mode 1 means a mirror that selects mode 0 or 2 shows up as a change.
    cpu.interrupt_mode = 1;
    EXPECT_EQ(run_instruction(cpu, bus), 8u);
    EXPECT_EQ(cpu.interrupt_mode, mirror.mode);
    EXPECT_EQ(cpu.main.pc, 2);
  }
}

TEST(Z80Blocks, RepeatsAndMemptr) {
  run_cases({
      {"LDIR with BC = 1", {0xED, 0xB0}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // BC = 1 drops to 0 after one copy, so there is no repeat: 16 T-states, P/V clear and PC
         // past the instruction.
         set_bc(cpu.main, 1);
         set_hl(cpu.main, 0x4000);
         set_de(cpu.main, 0x5000);
         bus.memory[0x4000] = 0x77;
       }, {16}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(bus.memory[0x5000], 0x77);
         EXPECT_EQ(cpu.main.flags.parity_overflow, 0);
         EXPECT_EQ(cpu.main.pc, 0x0002);
       }},
      {"LDIR with BC = 0 copies 65536 bytes", {0xED, 0xB0}, [](Z80Cpu& cpu, RecordingBus&) {
         // BC = 0 wraps to FFFFh on the first copy, so there are 65535 repeating steps of 21
         // T-states and a final 16 T-state step; HL equals DE, so each byte is copied onto itself.
         set_hl(cpu.main, 0x4000);
         set_de(cpu.main, 0x4000);
       }, [] {
         std::vector<uint32_t> steps(65535, 21);
         steps.push_back(16);
         return steps;
       }(), [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(get_bc(cpu.main), 0);
         EXPECT_EQ(cpu.main.pc, 0x0002);
       }},
      {"LDIR repeating leaves WZ at PC + 1", {0x00, 0xED, 0xB0}, [](Z80Cpu& cpu, RecordingBus&) {
         // With BC = 2 the first iteration repeats and PC moves back to the LDIR at 0001h while WZ
         // becomes 0002h; the leading NOP keeps 0001h apart from the reset PC.
         set_bc(cpu.main, 2);
         set_hl(cpu.main, 0x4000);
         set_de(cpu.main, 0x5000);
       }, {4, 21}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.pc, 0x0001);
         EXPECT_EQ(cpu.main.wz, 0x0002);
       }},
      {"CPIR stops on a match", {0xED, 0xB1}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // The match at 4002h is found on the third compare: HL moves 4000h to 4003h, BC moves 10
         // to 7, and Z stops the repeat with a 16 T-state step.
         set_bc(cpu.main, 10);
         set_hl(cpu.main, 0x4000);
         cpu.main.a = 0x42;
         bus.memory[0x4002] = 0x42;
       }, {21, 21, 16}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.flags.zero, 1);
         EXPECT_EQ(get_hl(cpu.main), 0x4003);
         EXPECT_EQ(get_bc(cpu.main), 7);
         EXPECT_EQ(cpu.main.pc, 0x0002);
       }},
      {"OUTI with B = 1 addresses the port with the decremented B", {0xED, 0xA3},
       [](Z80Cpu& cpu, RecordingBus& bus) {
         // B is decremented before the write, so port 00C0h is used; B reaching 0 sets Z, and WZ
         // is the new BC + 1 = 00C1h.
         set_bc(cpu.main, 0x01C0);
         set_hl(cpu.main, 0x4000);
         bus.memory[0x4000] = 0x99;
       }, {16}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         ASSERT_EQ(bus.port_writes.size(), 1u);
         EXPECT_EQ(bus.port_writes[0].port, 0x00C0);
         EXPECT_EQ(bus.port_writes[0].value, 0x99);
         EXPECT_EQ(cpu.main.flags.zero, 1);
         EXPECT_EQ(cpu.main.wz, 0x00C1);
       }},
      // The real chip takes INI/IND's MEMPTR from BC before B is decremented.
      {"INI: WZ = BC + 1 with the old B", {0xED, 0xA2}, [](Z80Cpu& cpu, RecordingBus&) {
         // The port is read at the old BC 0210h and B then drops to 01h, while WZ is 0210h + 1.
         set_bc(cpu.main, 0x0210);
         set_hl(cpu.main, 0x4000);
       }, {16}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(bus.port_reads, std::vector<uint16_t>{0x0210});
         EXPECT_EQ(cpu.main.b, 0x01);
         EXPECT_EQ(cpu.main.wz, 0x0211);
       }},
      {"IND: WZ = BC - 1 with the old B", {0xED, 0xAA}, [](Z80Cpu& cpu, RecordingBus&) {
         // Same start as INI, but WZ is the old BC minus one: 0210h - 1 = 020Fh.
         set_bc(cpu.main, 0x0210);
         set_hl(cpu.main, 0x4000);
       }, {16}, [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.wz, 0x020F); }},
      {"INIR: WZ from the last iteration's old B", {0xED, 0xB2}, [](Z80Cpu& cpu, RecordingBus&) {
         // Two iterations with B at 2 and then 1; WZ comes from the second, 0110h + 1 = 0111h.
         set_bc(cpu.main, 0x0210);
         set_hl(cpu.main, 0x4000);
       }, {21, 16}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(cpu.main.b, 0);
         EXPECT_EQ(cpu.main.wz, 0x0111);
         EXPECT_EQ(cpu.main.pc, 0x0002);
       }},
      {"INDR: WZ from the last iteration's old B", {0xED, 0xBA}, [](Z80Cpu& cpu, RecordingBus&) {
         // The second iteration's BC is 0110h, so WZ is 0110h - 1 = 010Fh.
         set_bc(cpu.main, 0x0210);
         set_hl(cpu.main, 0x4000);
       }, {21, 16}, [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.main.wz, 0x010F); }},
      // And RRD/RLD leave MEMPTR at HL + 1.
      {"RRD: WZ = HL + 1", {0xED, 0x67}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // A's low nibble goes into (HL)'s high nibble, which moves down to the low nibble, and
         // the old low nibble goes to A: A 12h and (HL) 34h become 14h and 23h.
         set_hl(cpu.main, 0x4000);
         cpu.main.a = 0x12;
         bus.memory[0x4000] = 0x34;
       }, {18}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.a, 0x14);
         EXPECT_EQ(bus.memory[0x4000], 0x23);
         EXPECT_EQ(cpu.main.wz, 0x4001);
       }},
      {"RLD: WZ = HL + 1", {0xED, 0x6F}, [](Z80Cpu& cpu, RecordingBus& bus) {
         // HL = FFFFh, so WZ wraps to 0000h; RLD turns A 12h and (HL) 34h into 13h and 42h.
         set_hl(cpu.main, 0xFFFF);
         cpu.main.a = 0x12;
         bus.memory[0xFFFF] = 0x34;
       }, {18}, [](const Z80Cpu& cpu, const RecordingBus& bus) {
         EXPECT_EQ(cpu.main.a, 0x13);
         EXPECT_EQ(bus.memory[0xFFFF], 0x42);
         EXPECT_EQ(cpu.main.wz, 0x0000);
       }},
  });
}

TEST(Z80Q, ScfAndCcfTakeXyFromTheFlagsOnlyWhenTheLastInstructionKeptThem) {
  run_cases({
      {"CP 28h then SCF", {0xFE, 0x28, 0x37}, nullptr, {7}, [](const Z80Cpu& cpu_after_cp, const RecordingBus&) {
         EXPECT_EQ(pack_flags(cpu_after_cp.main.flags), 0xBB);
         EXPECT_EQ(cpu_after_cp.q, 0xBB);
         // After CP, q equals F, so SCF takes X and Y from (q ^ F) | A = 00h; S from the CP result
         // is kept and C is set, giving 81h.
         Z80Cpu cpu = cpu_after_cp;
         RecordingBus bus;
         bus.load(0, {0xFE, 0x28, 0x37});
         EXPECT_EQ(run_instruction(cpu, bus), 4u);
         EXPECT_EQ(pack_flags(cpu.main.flags), 0x81);
       }},
      {"LD A,28h then SCF", {0x3E, 0x28, 0x37}, nullptr, {7, 4}, [](const Z80Cpu& cpu, const RecordingBus&) {
         // LD A,28h leaves F alone and q at 0, so SCF takes X and Y from F | A = 28h and adds C,
         // giving 29h, which q then records.
         EXPECT_EQ(pack_flags(cpu.main.flags), 0x29);
         EXPECT_EQ(cpu.q, 0x29);
       }},
      {"CCF after LD keeps old C in H", {0x3E, 0x00, 0x3F}, [](Z80Cpu& cpu, RecordingBus&) {
         // F is preset to 29h so CCF finds C set with q left at 0 by the LD.
         cpu.main.flags = unpack_flags(0x29);
       }, {7, 4}, [](const Z80Cpu& cpu, const RecordingBus&) {
         EXPECT_EQ(pack_flags(cpu.main.flags), 0x38);  // Y X from F, H = old C, C cleared
       }},
      {"EX AF,AF' leaves q at 0", {0xFE, 0x28, 0x08}, nullptr, {7, 4},
       [](const Z80Cpu& cpu, const RecordingBus&) { EXPECT_EQ(cpu.q, 0); }},
  });
}

TEST(Z80Executors, PrefixHandedToTheUnprefixedExecutorIsRecorded) {
  RecordingBus bus;
  Z80Cpu cpu;
  cpu.main.pc = 0x1234;
  // CB given to the unprefixed executor is treated as an unknown opcode: its address 1234h is
  // recorded, the counter rises to 1 and PC moves past the one byte.
  execute_unprefixed(cpu, bus, 0xCB);
  ASSERT_TRUE(cpu.unknown_opcode.has_value());
  EXPECT_EQ(cpu.unknown_opcode->opcode_address, 0x1234);
  EXPECT_EQ(cpu.unimplemented_ops, 1u);
  EXPECT_EQ(cpu.main.pc, 0x1235);
  // With the counter at its maximum, another unknown opcode leaves it there instead of wrapping to
  // 0.
  cpu.unimplemented_ops = UINT64_MAX;
  execute_unprefixed(cpu, bus, 0xED);
  EXPECT_EQ(cpu.unimplemented_ops, UINT64_MAX);
}

TEST(Z80Executors, ResetStateIsAllZero) {
  // Value-initialised, so this checks the state a braced Z80Cpu starts in: AF, PC, SP and the
  // interrupt mode are 0 and no unknown opcode is recorded.
  Z80Cpu cpu{};
  EXPECT_EQ(pack_af(cpu.main), 0);
  EXPECT_EQ(cpu.main.pc, 0);
  EXPECT_EQ(cpu.main.sp, 0);
  EXPECT_EQ(cpu.interrupt_mode, 0);
  EXPECT_FALSE(cpu.unknown_opcode.has_value());
}

}  // namespace
}  // namespace corvina
