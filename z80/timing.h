// T-states of every Z80 instruction without memory contention or wait
// states (the machine adds the CPC's own), one table per opcode page.
//
// Sources: Zilog Z80 CPU User Manual (UM0080) instruction timings, checked
// against the FUSE core test suite's expected T-state counts.
//
// Entries that depend on the outcome are the not-taken time; the executor
// adds the extra (RET cc +6, CALL cc +7) or computes the whole time itself
// (DJNZ and JR cc are 0 here). Prefix bytes read 0 or 12: the step function
// never looks them up.
#pragma once

#include <array>
#include <cstdint>

namespace corvina {

// clang-format off
inline constexpr std::array<uint8_t, 256> tstates_main = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 0x
     0, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,  // 1x
     0, 10, 16,  6,  4,  4,  7,  4,  0, 11, 16,  6,  4,  4,  7,  4,  // 2x
     0, 10, 13,  6, 11, 11, 10,  4,  0, 11, 13,  6,  4,  4,  7,  4,  // 3x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 4x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 5x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 6x
     7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 7x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
     5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  0, 10, 17,  7, 11,  // Cx
     5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11,  // Dx
     5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10, 12,  7, 11,  // Ex
     5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10, 12,  7, 11,  // Fx
};

// 0 marks an undefined opcode, which runs as an 8 T-state no-op. The
// repeating block instructions hold their repeating time; the last
// iteration takes 16.
inline constexpr std::array<uint8_t, 256> tstates_ed = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 0x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 1x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 2x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 3x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 4x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 5x
    12, 12, 15, 20,  8, 14,  8, 18, 12, 12, 15, 20,  8, 14,  8, 18,  // 6x
    12, 12, 15, 20,  8, 14,  8,  8, 12, 12, 15, 20,  8, 14,  8,  8,  // 7x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 8x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 9x
    16, 16, 16, 16,  0,  0,  0,  0, 16, 16, 16, 16,  0,  0,  0,  0,  // Ax
    21, 21, 21, 21,  0,  0,  0,  0, 21, 21, 21, 21,  0,  0,  0,  0,  // Bx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Cx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Dx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Ex
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Fx
};
// clang-format on

// CB page: 8 on a register, 15 for read-modify-write of (HL), 12 for BIT n,(HL).
constexpr std::array<uint8_t, 256> make_tstates_cb() {
  std::array<uint8_t, 256> table{};
  for (int op = 0; op < 256; ++op) {
    const bool memory = (op & 7) == 6;
    const bool bit_test = (op >> 6) == 1;
    table[op] = !memory ? 8 : (bit_test ? 12 : 15);
  }
  return table;
}
inline constexpr std::array<uint8_t, 256> tstates_cb = make_tstates_cb();

// True for the opcodes that a DD or FD prefix changes (IX/IY in place of HL,
// IXh/IXl/IYh/IYl in place of H/L, (XY+d) in place of (HL)). Any other byte
// after DD/FD leaves the prefix to run on its own as a 4 T-state step.
constexpr bool opcode_has_index_form(int op) {
  switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39:
    case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E:
    case 0x34: case 0x35: case 0x36:
    case 0xCB: case 0xE1: case 0xE3: case 0xE5: case 0xE9: case 0xF9:
      return true;
    default:
      break;
  }
  if (op >= 0x40 && op <= 0x7F) return op != 0x76;
  if (op >= 0x80 && op <= 0xBF) {
    const int z = op & 7;
    return z == 4 || z == 5 || z == 6;
  }
  return false;
}

constexpr std::array<bool, 256> make_index_form_table() {
  std::array<bool, 256> table{};
  for (int op = 0; op < 256; ++op) table[op] = opcode_has_index_form(op);
  return table;
}
inline constexpr std::array<bool, 256> has_index_form = make_index_form_table();

// DD/FD page: the unprefixed time plus 4 for the prefix fetch, 19 for the
// loads and ALU operations on (XY+d) (displacement fetch and address
// addition), 23 for INC/DEC (XY+d), 0 where the byte takes another path.
constexpr std::array<uint8_t, 256> make_tstates_index() {
  std::array<uint8_t, 256> table{};
  for (int op = 0; op < 256; ++op) {
    const int x = op >> 6;
    const int y = (op >> 3) & 7;
    const int z = op & 7;
    int t = tstates_main[op] + 4;
    if (op == 0x34 || op == 0x35) t = 23;
    else if (op == 0x36) t = 19;
    else if (x == 1 && op != 0x76 && (y == 6 || z == 6)) t = 19;
    else if (x == 2 && z == 6) t = 19;
    switch (op) {
      case 0x10: case 0x20: case 0x28: case 0x30: case 0x38: case 0xCB: case 0xDD:
        t = 0;
        break;
      default:
        break;
    }
    table[op] = static_cast<uint8_t>(t);
  }
  return table;
}
inline constexpr std::array<uint8_t, 256> tstates_index = make_tstates_index();

}  // namespace corvina
