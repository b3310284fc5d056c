// The Z80's programmer-visible state: two register files, the interrupt
// flip-flops and request lines, and the record of an opcode an executor was
// handed but does not run.
//
// Flags are kept unpacked, one byte per bit of F, so that instructions set and
// test single flags without masking; F exists as a byte only where it is
// packed on demand (PUSH AF, EX AF,AF', q, the register dump).
//
// Register pairs have no storage of their own: no unions (reading the other
// member is undefined in C++), just tiny get/set functions.
#pragma once

#include <cstdint>
#include <optional>

namespace corvina {

// One byte per bit of F, each 0 or 1, in F's order from bit 7 down to bit 0.
struct Flags {
  uint8_t sign = 0;             // S, bit 7
  uint8_t zero = 0;             // Z, bit 6
  uint8_t bit5 = 0;             // undocumented Y: bit 5 of a result
  uint8_t half_carry = 0;       // H, bit 4
  uint8_t bit3 = 0;             // undocumented X: bit 3 of a result
  uint8_t parity_overflow = 0;  // P/V, bit 2
  uint8_t subtract = 0;         // N, bit 1
  uint8_t carry = 0;            // C, bit 0

  friend bool operator==(const Flags&, const Flags&) = default;
};

struct RegisterSet {
  Flags flags;
  uint16_t sp = 0;
  uint16_t pc = 0;
  uint16_t wz = 0;  // MEMPTR: visible only through F bits 3 and 5 after BIT n,(HL)/(IX+d)
  uint8_t a = 0;
  uint8_t b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
  uint8_t ixh = 0, ixl = 0;
  uint8_t iyh = 0, iyl = 0;
  uint8_t i = 0;
  uint8_t r = 0;

  friend bool operator==(const RegisterSet&, const RegisterSet&) = default;
};

struct UnknownOpcode {
  uint16_t opcode_address = 0;

  friend bool operator==(const UnknownOpcode&, const UnknownOpcode&) = default;
};

struct Z80Cpu {
  uint64_t unimplemented_ops = 0;  // saturating count of UnknownOpcode records since power-on
  RegisterSet main;
  RegisterSet alternate;  // only flags and a..l are used (AF', BC', DE', HL')
  std::optional<UnknownOpcode> unknown_opcode;
  uint8_t int_pending = 0;  // maskable interrupt request line, 0 or 1
  uint8_t data_bus = 0;     // byte an interrupting device drives: IM 0 opcode, IM 2 vector low byte
  bool halted = false;
  bool int_acknowledged = false;  // the running instruction came from an IM 0/1 acknowledge
  bool nmi_pending = false;
  bool iff1 = false;
  bool iff2 = false;
  uint8_t interrupt_mode = 0;
  uint8_t ei_delay = 0;  // set to 2 by EI; interrupts accepted only at 0
  uint8_t q = 0;         // F produced by the last instruction if it changed flags, else 0
};

constexpr uint8_t pack_flags(const Flags& flags) {
  return static_cast<uint8_t>((flags.sign << 7) | (flags.zero << 6) | (flags.bit5 << 5) |
                              (flags.half_carry << 4) | (flags.bit3 << 3) |
                              (flags.parity_overflow << 2) | (flags.subtract << 1) | flags.carry);
}

constexpr Flags unpack_flags(uint8_t value) {
  Flags flags;
  flags.sign = (value >> 7) & 1;
  flags.zero = (value >> 6) & 1;
  flags.bit5 = (value >> 5) & 1;
  flags.half_carry = (value >> 4) & 1;
  flags.bit3 = (value >> 3) & 1;
  flags.parity_overflow = (value >> 2) & 1;
  flags.subtract = (value >> 1) & 1;
  flags.carry = value & 1;
  return flags;
}

constexpr uint16_t pack_af(const RegisterSet& set) {
  return static_cast<uint16_t>((set.a << 8) | pack_flags(set.flags));
}

constexpr uint16_t make_pair(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

constexpr uint16_t get_bc(const RegisterSet& set) { return make_pair(set.b, set.c); }
constexpr uint16_t get_de(const RegisterSet& set) { return make_pair(set.d, set.e); }
constexpr uint16_t get_hl(const RegisterSet& set) { return make_pair(set.h, set.l); }
constexpr uint16_t get_ix(const RegisterSet& set) { return make_pair(set.ixh, set.ixl); }
constexpr uint16_t get_iy(const RegisterSet& set) { return make_pair(set.iyh, set.iyl); }

constexpr void set_pair(uint8_t& high, uint8_t& low, uint16_t value) {
  high = static_cast<uint8_t>(value >> 8);
  low = static_cast<uint8_t>(value);
}
constexpr void set_bc(RegisterSet& set, uint16_t value) { set_pair(set.b, set.c, value); }
constexpr void set_de(RegisterSet& set, uint16_t value) { set_pair(set.d, set.e, value); }
constexpr void set_hl(RegisterSet& set, uint16_t value) { set_pair(set.h, set.l, value); }
constexpr void set_ix(RegisterSet& set, uint16_t value) { set_pair(set.ixh, set.ixl, value); }
constexpr void set_iy(RegisterSet& set, uint16_t value) { set_pair(set.iyh, set.iyl, value); }

}  // namespace corvina
