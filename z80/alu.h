// Z80 arithmetic and flag helpers: every flag the core produces comes from
// here, including the undocumented X and Y bits (F bits 3 and 5) and the WZ
// (MEMPTR) updates made by 16-bit arithmetic.
//
// Each helper works on the main register file and ends by recording the
// packed F in `q`, which SCF and CCF of the following instruction read
// (Patrik Rak's "Q" findings, confirmed by the FUSE 37_x tests).
//
// Carry and half-carry are decided on the unwrapped integer sums, never on
// the wrapped result.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "z80/registers.h"

namespace corvina {

static_assert(sizeof(Flags) == 8, "Flags must be eight one-byte fields for pack_flags_fast");
static_assert(std::endian::native == std::endian::little, "pack_flags_fast assumes little-endian");

// pack_flags without eight shifts: the eight 0/1 bytes, read as one
// little-endian word, are gathered into the top byte by one multiplication.
// Byte i (sign first) is moved to bit 63 - i; the other partial products all
// land on distinct bits outside 56..63, so no carry reaches the result.
constexpr uint8_t pack_flags_fast(const Flags& flags) {
  constexpr uint64_t gather = 0x8040201008040201ULL;
  return static_cast<uint8_t>((std::bit_cast<uint64_t>(flags) * gather) >> 56);
}

constexpr uint8_t parity_of(uint8_t value) {
  int ones = 0;
  for (int bit = 0; bit < 8; ++bit) ones += (value >> bit) & 1;
  return (ones & 1) == 0 ? 1 : 0;
}

// Flags seen as one 64-bit word: byte i is the i-th field of Flags (sign
// first), so a whole F can be built in a register with shifts and ORs and
// stored at once. These are the bit positions of each field's byte.
enum FlagShift : int {
  kSignShift = 0,
  kZeroShift = 8,
  kBit5Shift = 16,
  kHalfCarryShift = 24,
  kBit3Shift = 32,
  kParityShift = 40,
  kSubtractShift = 48,
  kCarryShift = 56,
};

constexpr uint64_t flag_at(unsigned bit, FlagShift shift) { return static_cast<uint64_t>(bit & 1) << shift; }

inline uint64_t flag_word(const Flags& flags) { return std::bit_cast<uint64_t>(flags); }

// S, Z, Y, X and P (parity) of a result byte; H, N and C are zero.
constexpr std::array<Flags, 256> make_sign_zero_parity_table() {
  std::array<Flags, 256> table{};
  for (int value = 0; value < 256; ++value) {
    Flags& flags = table[value];
    flags.sign = (value >> 7) & 1;
    flags.zero = value == 0 ? 1 : 0;
    flags.bit5 = (value >> 5) & 1;
    flags.bit3 = (value >> 3) & 1;
    flags.parity_overflow = parity_of(static_cast<uint8_t>(value));
  }
  return table;
}

inline constexpr std::array<Flags, 256> sign_zero_parity_flags = make_sign_zero_parity_table();

constexpr std::array<uint64_t, 256> make_flag_word_table(bool with_parity) {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    const Flags& flags = sign_zero_parity_flags[value];
    table[value] = flag_at(flags.sign, kSignShift) | flag_at(flags.zero, kZeroShift) |
                   flag_at(flags.bit5, kBit5Shift) | flag_at(flags.bit3, kBit3Shift) |
                   (with_parity ? flag_at(flags.parity_overflow, kParityShift) : 0);
  }
  return table;
}

// The same as words: with parity (logic, shifts) and without (arithmetic).
inline constexpr std::array<uint64_t, 256> sign_zero_parity_words = make_flag_word_table(true);
inline constexpr std::array<uint64_t, 256> sign_zero_words = make_flag_word_table(false);

// Ends every flag-changing operation.
[[gnu::always_inline]] inline void commit_flags(Z80Cpu& cpu, const Flags& flags) {
  cpu.main.flags = flags;
  cpu.q = pack_flags_fast(flags);
}

[[gnu::always_inline]] inline void commit_flag_word(Z80Cpu& cpu, uint64_t word) {
  commit_flags(cpu, std::bit_cast<Flags>(word));
}

// S, Z, Y, X from a result, the rest zero (P/V to be filled in by the caller).
inline Flags sign_zero_flags(uint8_t result) { return std::bit_cast<Flags>(sign_zero_words[result]); }

inline uint64_t kept_carry(const Z80Cpu& cpu) { return flag_at(cpu.main.flags.carry, kCarryShift); }

// H is bit 4 of a ^ v ^ result (the carry out of the low nibble), C bit 8 of
// the unwrapped sum, V set when both operands' signs differ from the result's.
[[gnu::always_inline]] inline void alu_add(Z80Cpu& cpu, uint8_t v) {
  const unsigned a = cpu.main.a;
  const unsigned sum = a + v;
  const auto r = static_cast<uint8_t>(sum);
  cpu.main.a = r;
  commit_flag_word(cpu, sign_zero_words[r] | flag_at((a ^ v ^ sum) >> 4, kHalfCarryShift) |
                            flag_at(((a ^ r) & (v ^ r)) >> 7, kParityShift) | flag_at(sum >> 8, kCarryShift));
}

[[gnu::always_inline]] inline void alu_adc(Z80Cpu& cpu, uint8_t v) {
  const unsigned a = cpu.main.a;
  const unsigned sum = a + v + cpu.main.flags.carry;
  const auto r = static_cast<uint8_t>(sum);
  cpu.main.a = r;
  commit_flag_word(cpu, sign_zero_words[r] | flag_at((a ^ v ^ sum) >> 4, kHalfCarryShift) |
                            flag_at(((a ^ r) & (v ^ r)) >> 7, kParityShift) | flag_at(sum >> 8, kCarryShift));
}

// For a subtraction the borrows are the same bits of the wrapped-around
// unsigned difference: bit 4 of a ^ v ^ diff, bit 8 of diff.
inline uint64_t subtract_flags(unsigned a, unsigned v, unsigned difference) {
  const auto r = static_cast<uint8_t>(difference);
  return sign_zero_words[r] | flag_at((a ^ v ^ difference) >> 4, kHalfCarryShift) |
         flag_at(((a ^ v) & (a ^ r)) >> 7, kParityShift) | flag_at(1, kSubtractShift) |
         flag_at(difference >> 8, kCarryShift);
}

[[gnu::always_inline]] inline void alu_sub(Z80Cpu& cpu, uint8_t v) {
  const unsigned a = cpu.main.a;
  const unsigned difference = a - v;
  cpu.main.a = static_cast<uint8_t>(difference);
  commit_flag_word(cpu, subtract_flags(a, v, difference));
}

[[gnu::always_inline]] inline void alu_sbc(Z80Cpu& cpu, uint8_t v) {
  const unsigned a = cpu.main.a;
  const unsigned difference = a - v - cpu.main.flags.carry;
  cpu.main.a = static_cast<uint8_t>(difference);
  commit_flag_word(cpu, subtract_flags(a, v, difference));
}

// X and Y come from the operand, not from the result.
[[gnu::always_inline]] inline void alu_cp(Z80Cpu& cpu, uint8_t v) {
  const unsigned a = cpu.main.a;
  constexpr uint64_t xy_mask = flag_at(1, kBit5Shift) | flag_at(1, kBit3Shift);
  commit_flag_word(cpu, (subtract_flags(a, v, a - v) & ~xy_mask) | (sign_zero_words[v] & xy_mask));
}

[[gnu::always_inline]] inline void alu_and(Z80Cpu& cpu, uint8_t v) {
  const uint8_t r = cpu.main.a & v;
  cpu.main.a = r;
  commit_flag_word(cpu, sign_zero_parity_words[r] | flag_at(1, kHalfCarryShift));
}

[[gnu::always_inline]] inline void alu_xor(Z80Cpu& cpu, uint8_t v) {
  const uint8_t r = cpu.main.a ^ v;
  cpu.main.a = r;
  commit_flag_word(cpu, sign_zero_parity_words[r]);
}

[[gnu::always_inline]] inline void alu_or(Z80Cpu& cpu, uint8_t v) {
  const uint8_t r = cpu.main.a | v;
  cpu.main.a = r;
  commit_flag_word(cpu, sign_zero_parity_words[r]);
}

[[gnu::always_inline]] inline uint8_t alu_inc(Z80Cpu& cpu, uint8_t v) {
  const auto r = static_cast<uint8_t>(v + 1);
  commit_flag_word(cpu, sign_zero_words[r] | flag_at((v & 0x0F) == 0x0F, kHalfCarryShift) |
                            flag_at(v == 0x7F, kParityShift) | kept_carry(cpu));
  return r;
}

[[gnu::always_inline]] inline uint8_t alu_dec(Z80Cpu& cpu, uint8_t v) {
  const auto r = static_cast<uint8_t>(v - 1);
  commit_flag_word(cpu, sign_zero_words[r] | flag_at((v & 0x0F) == 0, kHalfCarryShift) |
                            flag_at(v == 0x80, kParityShift) | flag_at(1, kSubtractShift) | kept_carry(cpu));
  return r;
}

// The CB rotates and shifts: S, Z, Y, X, P from the result, C from the bit
// shifted out.
[[gnu::always_inline]] inline uint8_t shift_result(Z80Cpu& cpu, uint8_t r, unsigned carry) {
  commit_flag_word(cpu, sign_zero_parity_words[r] | flag_at(carry, kCarryShift));
  return r;
}

[[gnu::always_inline]] inline uint8_t alu_rlc(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>((v << 1) | (v >> 7)), v >> 7);
}
[[gnu::always_inline]] inline uint8_t alu_rrc(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>((v << 7) | (v >> 1)), v & 1);
}
[[gnu::always_inline]] inline uint8_t alu_rl(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>((v << 1) | cpu.main.flags.carry), v >> 7);
}
[[gnu::always_inline]] inline uint8_t alu_rr(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>((cpu.main.flags.carry << 7) | (v >> 1)), v & 1);
}
[[gnu::always_inline]] inline uint8_t alu_sla(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>(v << 1), v >> 7);
}
[[gnu::always_inline]] inline uint8_t alu_sra(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>((v & 0x80) | (v >> 1)), v & 1);
}
// Undocumented SLL: shifts a 1 into bit 0, so the result is never zero.
[[gnu::always_inline]] inline uint8_t alu_sll(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>((v << 1) | 1), v >> 7);
}
[[gnu::always_inline]] inline uint8_t alu_srl(Z80Cpu& cpu, uint8_t v) {
  return shift_result(cpu, static_cast<uint8_t>(v >> 1), v & 1);
}

// Rotate or shift selected by the CB opcode's y field.
[[gnu::always_inline]] inline uint8_t alu_shift(Z80Cpu& cpu, int y, uint8_t v) {
  switch (y & 7) {
    case 0: return alu_rlc(cpu, v);
    case 1: return alu_rrc(cpu, v);
    case 2: return alu_rl(cpu, v);
    case 3: return alu_rr(cpu, v);
    case 4: return alu_sla(cpu, v);
    case 5: return alu_sra(cpu, v);
    case 6: return alu_sll(cpu, v);
    default: return alu_srl(cpu, v);
  }
}

// The accumulator rotates keep S, Z and P/V.
inline void accumulator_rotate_result(Z80Cpu& cpu, uint8_t r, uint8_t carry) {
  Flags flags = cpu.main.flags;
  flags.bit5 = (r >> 5) & 1;
  flags.bit3 = (r >> 3) & 1;
  flags.half_carry = 0;
  flags.subtract = 0;
  flags.carry = carry;
  cpu.main.a = r;
  commit_flags(cpu, flags);
}

[[gnu::always_inline]] inline void alu_rlca(Z80Cpu& cpu) {
  const uint8_t a = cpu.main.a;
  accumulator_rotate_result(cpu, static_cast<uint8_t>((a << 1) | (a >> 7)), a >> 7);
}
[[gnu::always_inline]] inline void alu_rrca(Z80Cpu& cpu) {
  const uint8_t a = cpu.main.a;
  accumulator_rotate_result(cpu, static_cast<uint8_t>((a << 7) | (a >> 1)), a & 1);
}
[[gnu::always_inline]] inline void alu_rla(Z80Cpu& cpu) {
  const uint8_t a = cpu.main.a;
  accumulator_rotate_result(cpu, static_cast<uint8_t>((a << 1) | cpu.main.flags.carry), a >> 7);
}
[[gnu::always_inline]] inline void alu_rra(Z80Cpu& cpu) {
  const uint8_t a = cpu.main.a;
  accumulator_rotate_result(cpu, static_cast<uint8_t>((cpu.main.flags.carry << 7) | (a >> 1)), a & 1);
}

[[gnu::always_inline]] inline void alu_daa(Z80Cpu& cpu) {
  const uint8_t a = cpu.main.a;
  const Flags old = cpu.main.flags;
  const uint8_t low = a & 0x0F;
  uint8_t correction = 0;
  uint8_t carry = 0;
  if (low >= 10 || old.half_carry) correction |= 0x06;
  if (a > 0x99 || old.carry) {
    correction |= 0x60;
    carry = 1;
  }
  uint8_t half;
  if (old.subtract) half = old.half_carry && low < 6;
  else half = low >= 10;
  const uint8_t r = old.subtract ? static_cast<uint8_t>(a - correction) : static_cast<uint8_t>(a + correction);
  Flags flags = sign_zero_parity_flags[r];
  flags.half_carry = half;
  flags.subtract = old.subtract;
  flags.carry = carry;
  cpu.main.a = r;
  commit_flags(cpu, flags);
}

// ADD HL/IX/IY,rr: S, Z and P/V kept; X and Y from the high byte of the result.
[[gnu::always_inline]] inline uint16_t alu_add16(Z80Cpu& cpu, uint16_t a, uint16_t b) {
  const unsigned sum = static_cast<unsigned>(a) + b;
  const uint16_t r = static_cast<uint16_t>(sum);
  Flags flags = cpu.main.flags;
  flags.bit5 = (r >> 13) & 1;
  flags.half_carry = ((a & 0x0FFF) + (b & 0x0FFF)) > 0x0FFF;
  flags.bit3 = (r >> 11) & 1;
  flags.subtract = 0;
  flags.carry = sum > 0xFFFF;
  cpu.main.wz = static_cast<uint16_t>(a + 1);
  commit_flags(cpu, flags);
  return r;
}

[[gnu::always_inline]] inline void alu_adc16(Z80Cpu& cpu, uint16_t v) {
  const unsigned hl = get_hl(cpu.main);
  const unsigned c = cpu.main.flags.carry;
  const unsigned sum = hl + v + c;
  const uint16_t r = static_cast<uint16_t>(sum);
  Flags flags = sign_zero_flags(static_cast<uint8_t>(r >> 8));
  flags.zero = r == 0;
  flags.half_carry = ((hl & 0x0FFF) + (v & 0x0FFF) + c) > 0x0FFF;
  flags.parity_overflow = (((hl ^ r) & (v ^ r)) >> 15) & 1;
  flags.carry = sum > 0xFFFF;
  cpu.main.wz = static_cast<uint16_t>(hl + 1);
  set_hl(cpu.main, r);
  commit_flags(cpu, flags);
}

[[gnu::always_inline]] inline void alu_sbc16(Z80Cpu& cpu, uint16_t v) {
  const unsigned hl = get_hl(cpu.main);
  const unsigned c = cpu.main.flags.carry;
  const uint16_t r = static_cast<uint16_t>(hl - v - c);
  Flags flags = sign_zero_flags(static_cast<uint8_t>(r >> 8));
  flags.zero = r == 0;
  flags.half_carry = (hl & 0x0FFF) < (v & 0x0FFFu) + c;
  flags.parity_overflow = (((hl ^ v) & (hl ^ r)) >> 15) & 1;
  flags.subtract = 1;
  flags.carry = v + c > hl;
  cpu.main.wz = static_cast<uint16_t>(hl + 1);
  set_hl(cpu.main, r);
  commit_flags(cpu, flags);
}

// Flags of INI/IND/OUTI/OUTD and their repeats. B is already decremented; k
// is C + 1, C - 1 (input) or L after the HL step (output).
inline void block_io_flags(Z80Cpu& cpu, uint8_t value, uint8_t k) {
  const uint8_t b = cpu.main.b;
  const unsigned sum = static_cast<unsigned>(value) + k;
  Flags flags = sign_zero_flags(b);
  flags.half_carry = sum > 0xFF;
  flags.carry = sum > 0xFF;
  flags.parity_overflow = sign_zero_parity_flags[(sum & 7) ^ b].parity_overflow;
  flags.subtract = (value >> 7) & 1;
  commit_flags(cpu, flags);
}

}  // namespace corvina
