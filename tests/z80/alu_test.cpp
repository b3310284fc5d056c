// The flag helpers against hand-worked values (Zilog manual flag tables and
// the documented undocumented-flag behaviour).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "z80/alu.h"

namespace corvina {
namespace {

// One table row: the starting A and packed F, an operation run on a fresh CPU, and the value and
// packed F it must give back.
struct AluCase {
  std::string name;
  uint8_t a = 0;
  // Packed F uses the Z80 layout (S 80h, Z 40h, Y 20h, H 10h, X 08h, P/V 04h, N 02h, C 01h), so
  // the expected bytes below can be read bit by bit.
  uint8_t f = 0;
  // Helpers that write A in place are wrapped to return A, while the shift, INC and DEC helpers
  // return their result, so one comparison serves both kinds.
  std::function<uint8_t(Z80Cpu&)> operation;  // returns a helper's result (or A)
  uint8_t result = 0;
  uint8_t expected_f = 0;
};

// Worked row: ADD 01h to 7Fh gives 80h and F 94h, which is S from bit 7, H from the carry out of
// bit 3, and P/V from the signed overflow 127 + 1.
TEST(Z80Alu, HelpersGiveTheDocumentedFlags) {
  const AluCase cases[] = {
      {"ADD 01h to 7Fh", 0x7F, 0x00, [](Z80Cpu& c) { alu_add(c, 0x01); return c.main.a; }, 0x80, 0x94},
      {"SUB 01h from 00h", 0x00, 0x00, [](Z80Cpu& c) { alu_sub(c, 0x01); return c.main.a; }, 0xFF, 0xBB},
      {"CP 28h with A = 0: X and Y from the operand", 0x00, 0x00,
       [](Z80Cpu& c) { alu_cp(c, 0x28); return c.main.a; }, 0x00, 0xBB},
      {"ADC with carry overflowing the nibble", 0x0F, 0x01, [](Z80Cpu& c) { alu_adc(c, 0x00); return c.main.a; },
       0x10, 0x10},
      {"SBC FFh with carry from 00h", 0x00, 0x01, [](Z80Cpu& c) { alu_sbc(c, 0xFF); return c.main.a; }, 0x00,
       0x53},
      {"AND sets H", 0xF0, 0x00, [](Z80Cpu& c) { alu_and(c, 0x0F); return c.main.a; }, 0x00, 0x54},
      {"SLL 00h gives 01h, Z clear", 0x00, 0x00, [](Z80Cpu& c) { return alu_sll(c, 0x00); }, 0x01, 0x00},
      {"SRL clears S", 0x00, 0x00, [](Z80Cpu& c) { return alu_srl(c, 0xFF); }, 0x7F, 0x29},
      {"INC FFh keeps C", 0x00, 0x01, [](Z80Cpu& c) { return alu_inc(c, 0xFF); }, 0x00, 0x51},
      {"DEC 80h overflows", 0x00, 0x00, [](Z80Cpu& c) { return alu_dec(c, 0x80); }, 0x7F, 0x3E},
      {"DAA after 15h + 27h", 0x3C, 0x00, [](Z80Cpu& c) { alu_daa(c); return c.main.a; }, 0x42, 0x14},
      {"DAA after 15h - 27h", 0xEE, 0x13, [](Z80Cpu& c) { alu_daa(c); return c.main.a; }, 0x88, 0x8F},
      {"RLCA keeps S, Z, P/V", 0x81, 0xC4, [](Z80Cpu& c) { alu_rlca(c); return c.main.a; }, 0x03, 0xC5},
  };
  // Each row gets a new Z80Cpu, so no register, flag or q value carries over from the row before.
  for (const AluCase& c : cases) {
    SCOPED_TRACE(c.name);
    Z80Cpu cpu;
    cpu.main.a = c.a;
    cpu.main.flags = unpack_flags(c.f);
    EXPECT_EQ(c.operation(cpu), c.result);
    EXPECT_EQ(pack_flags(cpu.main.flags), c.expected_f);
    // The helper must leave the packed F it produced in q, so q and F compare against the same
    // expected byte.
    EXPECT_EQ(cpu.q, c.expected_f);  // every helper records its F in q
  }
}

// 7FFFh + 0000h + carry gives 8000h: S from bit 15, P/V from the signed overflow, H from the carry
// out of bit 11, and WZ from the old HL + 1.
TEST(Z80Alu, SixteenBitCarryArithmetic) {
  Z80Cpu cpu;
  set_hl(cpu.main, 0x7FFF);
  cpu.main.flags.carry = 1;
  alu_adc16(cpu, 0x0000);
  EXPECT_EQ(get_hl(cpu.main), 0x8000);
  EXPECT_EQ(cpu.main.flags.sign, 1);
  EXPECT_EQ(cpu.main.flags.parity_overflow, 1);
  EXPECT_EQ(cpu.main.flags.half_carry, 1);
  EXPECT_EQ(cpu.main.flags.zero, 0);
  EXPECT_EQ(cpu.main.wz, 0x8000);

  // 0000h - FFFFh - 1 wraps to 0000h with a borrow, so Z, C and N are set, and WZ is the old HL +
  // 1 = 0001h.
  set_hl(cpu.main, 0x0000);
  cpu.main.flags.carry = 1;
  alu_sbc16(cpu, 0xFFFF);
  EXPECT_EQ(get_hl(cpu.main), 0x0000);
  EXPECT_EQ(cpu.main.flags.zero, 1);
  EXPECT_EQ(cpu.main.flags.carry, 1);
  EXPECT_EQ(cpu.main.flags.subtract, 1);
  EXPECT_EQ(cpu.main.wz, 0x0001);
}

TEST(Z80Alu, BlockIoFlags) {
  Z80Cpu cpu;
  // B is cleared first because Z is expected to follow B being zero.
  cpu.main.b = 0;
  block_io_flags(cpu, 0x80, 0x80);
  EXPECT_EQ(cpu.main.flags.zero, 1);
  EXPECT_EQ(cpu.main.flags.subtract, 1);
  EXPECT_EQ(cpu.main.flags.half_carry, 1);
  EXPECT_EQ(cpu.main.flags.carry, 1);
}

// Every byte 0..255 must survive unpack_flags then pack_flags_fast, so the fast path keeps all
// eight bits, X and Y included.
TEST(Z80Alu, FastPackingMatchesPackFlagsForEveryByte) {
  for (int value = 0; value < 256; ++value) {
    EXPECT_EQ(pack_flags_fast(unpack_flags(static_cast<uint8_t>(value))), value);
  }
}

}  // namespace
}  // namespace corvina
