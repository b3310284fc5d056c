// The instructions of the unprefixed opcode page, one small helper each.
//
// The DD and FD pages reuse these helpers through the IndexMode template
// parameter: under IX or IY the helpers read their operands one byte further
// on (past the prefix), H and L become IXh/IXl or IYh/IYl, and (HL) becomes
// (XY+d) with d fetched after the opcode. Memory operands always pair with
// the real H and L (LD H,(IX+d) loads H, not IXh).
//
// PC still points at the instruction (or its prefix) when a helper starts;
// the helper moves it past the instruction or to a branch target.
#pragma once

#include <cstdint>
#include <utility>

#include "z80/alu.h"
#include "z80/bus.h"
#include "z80/registers.h"
#include "z80/index_mode.h"

namespace corvina {

// An opcode the executor was handed but does not run: recorded for the
// machine, which takes and clears it after the step.
inline void record_unknown_opcode(Z80Cpu& cpu) {
  cpu.unknown_opcode = UnknownOpcode{cpu.main.pc};
  if (cpu.unimplemented_ops != UINT64_MAX) ++cpu.unimplemented_ops;
}


namespace z80 {

// R counts opcode fetches in its low seven bits; bit 7 only changes by LD R,A.
inline void advance_r(RegisterSet& r) {
  r.r = static_cast<uint8_t>((r.r & 0x80) | ((r.r + 1) & 0x7F));
}

template <IndexMode X>
inline constexpr uint16_t prefix_length = X == IndexMode::hl ? 0 : 1;

// The displacement byte that (XY+d) adds to an instruction.
template <IndexMode X>
inline constexpr uint16_t displacement_length = X == IndexMode::hl ? 0 : 1;

template <IndexMode X>
inline void next(RegisterSet& r, uint16_t length) {
  r.pc = static_cast<uint16_t>(r.pc + length + prefix_length<X>);
}

// The byte or word that follows the opcode (offset 1 = first operand byte).
template <IndexMode X, Bus B>
inline uint8_t operand_byte(const RegisterSet& r, B& bus, uint16_t offset = 1) {
  return bus.read_byte(static_cast<uint16_t>(r.pc + offset + prefix_length<X>));
}
template <IndexMode X, Bus B>
inline uint16_t operand_word(const RegisterSet& r, B& bus) {
  return bus.read_word(static_cast<uint16_t>(r.pc + 1 + prefix_length<X>));
}

template <IndexMode X>
inline uint16_t get_xy(const RegisterSet& r) {
  if constexpr (X == IndexMode::hl) return get_hl(r);
  else if constexpr (X == IndexMode::ix) return get_ix(r);
  else return get_iy(r);
}
template <IndexMode X>
inline void set_xy(RegisterSet& r, uint16_t value) {
  if constexpr (X == IndexMode::hl) set_hl(r, value);
  else if constexpr (X == IndexMode::ix) set_ix(r, value);
  else set_iy(r, value);
}

// Register codes of the opcode's y and z fields: B, C, D, E, H, L, -, A.
// Code 6 is the memory operand and never reaches here.
template <int code, IndexMode X = IndexMode::hl>
inline uint8_t& reg8(RegisterSet& r) {
  static_assert(code >= 0 && code <= 7 && code != 6);
  if constexpr (code == 0) return r.b;
  else if constexpr (code == 1) return r.c;
  else if constexpr (code == 2) return r.d;
  else if constexpr (code == 3) return r.e;
  else if constexpr (code == 4) {
    if constexpr (X == IndexMode::hl) return r.h;
    else if constexpr (X == IndexMode::ix) return r.ixh;
    else return r.iyh;
  } else if constexpr (code == 5) {
    if constexpr (X == IndexMode::hl) return r.l;
    else if constexpr (X == IndexMode::ix) return r.ixl;
    else return r.iyl;
  } else {
    return r.a;
  }
}

// Pair codes of LD rp,nn, INC/DEC rp, ADD HL,rp: BC, DE, HL (or XY), SP;
// of PUSH/POP: BC, DE, HL (or XY), AF (handled apart).
template <int p, IndexMode X = IndexMode::hl>
inline uint16_t get_rp(const RegisterSet& r) {
  if constexpr (p == 0) return get_bc(r);
  else if constexpr (p == 1) return get_de(r);
  else if constexpr (p == 2) return get_xy<X>(r);
  else return r.sp;
}
template <int p, IndexMode X = IndexMode::hl>
inline void set_rp(RegisterSet& r, uint16_t value) {
  if constexpr (p == 0) set_bc(r, value);
  else if constexpr (p == 1) set_de(r, value);
  else if constexpr (p == 2) set_xy<X>(r, value);
  else r.sp = value;
}

// Conditions NZ, Z, NC, C, PO, PE, P, M.
template <int cc>
inline bool condition(const Flags& f) {
  if constexpr (cc == 0) return !f.zero;
  else if constexpr (cc == 1) return f.zero;
  else if constexpr (cc == 2) return !f.carry;
  else if constexpr (cc == 3) return f.carry;
  else if constexpr (cc == 4) return !f.parity_overflow;
  else if constexpr (cc == 5) return f.parity_overflow;
  else if constexpr (cc == 6) return !f.sign;
  else return f.sign;
}

// The address of the memory operand: HL, or XY + d with the displacement
// byte right after the opcode; the indexed form also leaves it in WZ.
template <IndexMode X, Bus B>
inline uint16_t memory_operand(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  if constexpr (X == IndexMode::hl) {
    return get_hl(r);
  } else {
    const auto d = static_cast<int8_t>(operand_byte<X>(r, bus));
    const auto address = static_cast<uint16_t>(get_xy<X>(r) + d);
    r.wz = address;
    return address;
  }
}

template <Bus B>
inline void push_word(RegisterSet& r, B& bus, uint16_t value) {
  r.sp = static_cast<uint16_t>(r.sp - 2);
  bus.write_word(r.sp, value);
}
template <Bus B>
inline uint16_t pop_word(RegisterSet& r, B& bus) {
  const uint16_t value = bus.read_word(r.sp);
  r.sp = static_cast<uint16_t>(r.sp + 2);
  return value;
}

template <int y>
inline void alu_op(Z80Cpu& cpu, uint8_t v) {
  if constexpr (y == 0) alu_add(cpu, v);
  else if constexpr (y == 1) alu_adc(cpu, v);
  else if constexpr (y == 2) alu_sub(cpu, v);
  else if constexpr (y == 3) alu_sbc(cpu, v);
  else if constexpr (y == 4) alu_and(cpu, v);
  else if constexpr (y == 5) alu_xor(cpu, v);
  else if constexpr (y == 6) alu_or(cpu, v);
  else alu_cp(cpu, v);
}

// ---- loads and exchanges ----

template <IndexMode X>
inline void nop(RegisterSet& r) { next<X>(r, 1); }

template <int y, int z, IndexMode X>
inline void ld_r_r(RegisterSet& r) {
  reg8<y, X>(r) = reg8<z, X>(r);
  next<X>(r, 1);
}

template <int y, IndexMode X, Bus B>
inline void ld_r_n(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  reg8<y, X>(r) = operand_byte<X>(r, bus);
  next<X>(r, 2);
}

template <int y, IndexMode X, Bus B>
inline void ld_r_m(Z80Cpu& cpu, B& bus) {
  const uint16_t address = memory_operand<X>(cpu, bus);
  reg8<y>(cpu.main) = bus.read_byte(address);
  next<X>(cpu.main, 1 + displacement_length<X>);
}

template <int z, IndexMode X, Bus B>
inline void ld_m_r(Z80Cpu& cpu, B& bus) {
  const uint16_t address = memory_operand<X>(cpu, bus);
  bus.write_byte(address, reg8<z>(cpu.main));
  next<X>(cpu.main, 1 + displacement_length<X>);
}

template <IndexMode X, Bus B>
inline void ld_m_n(Z80Cpu& cpu, B& bus) {
  const uint16_t address = memory_operand<X>(cpu, bus);
  bus.write_byte(address, operand_byte<X>(cpu.main, bus, 1 + displacement_length<X>));
  next<X>(cpu.main, 2 + displacement_length<X>);
}

template <int p, IndexMode X, Bus B>
inline void ld_rp_nn(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  set_rp<p, X>(r, operand_word<X>(r, bus));
  next<X>(r, 3);
}

// LD (BC),A and LD (DE),A: WZ high byte is A, low byte the address + 1.
template <int p, Bus B>
inline void ld_pair_a(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = get_rp<p>(r);
  bus.write_byte(address, r.a);
  r.wz = static_cast<uint16_t>((r.a << 8) | ((address + 1) & 0xFF));
  r.pc = static_cast<uint16_t>(r.pc + 1);
}

template <int p, Bus B>
inline void ld_a_pair(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = get_rp<p>(r);
  r.a = bus.read_byte(address);
  r.wz = static_cast<uint16_t>(address + 1);
  r.pc = static_cast<uint16_t>(r.pc + 1);
}

template <IndexMode X, Bus B>
inline void ld_nn_xy(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = operand_word<X>(r, bus);
  bus.write_word(address, get_xy<X>(r));
  r.wz = static_cast<uint16_t>(address + 1);
  next<X>(r, 3);
}

template <IndexMode X, Bus B>
inline void ld_xy_nn(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = operand_word<X>(r, bus);
  set_xy<X>(r, bus.read_word(address));
  r.wz = static_cast<uint16_t>(address + 1);
  next<X>(r, 3);
}

template <Bus B>
inline void ld_nn_a(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = bus.read_word(static_cast<uint16_t>(r.pc + 1));
  bus.write_byte(address, r.a);
  r.wz = static_cast<uint16_t>((r.a << 8) | ((address + 1) & 0xFF));
  r.pc = static_cast<uint16_t>(r.pc + 3);
}

template <Bus B>
inline void ld_a_nn(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = bus.read_word(static_cast<uint16_t>(r.pc + 1));
  r.a = bus.read_byte(address);
  r.wz = static_cast<uint16_t>(address + 1);
  r.pc = static_cast<uint16_t>(r.pc + 3);
}

template <IndexMode X>
inline void ld_sp_xy(RegisterSet& r) {
  r.sp = get_xy<X>(r);
  next<X>(r, 1);
}

inline void ex_af_af(Z80Cpu& cpu) {
  std::swap(cpu.main.a, cpu.alternate.a);
  std::swap(cpu.main.flags, cpu.alternate.flags);
  cpu.main.pc = static_cast<uint16_t>(cpu.main.pc + 1);
}

inline void exx(Z80Cpu& cpu) {
  RegisterSet& m = cpu.main;
  RegisterSet& alt = cpu.alternate;
  std::swap(m.b, alt.b);
  std::swap(m.c, alt.c);
  std::swap(m.d, alt.d);
  std::swap(m.e, alt.e);
  std::swap(m.h, alt.h);
  std::swap(m.l, alt.l);
  m.pc = static_cast<uint16_t>(m.pc + 1);
}

inline void ex_de_hl(RegisterSet& r) {
  std::swap(r.d, r.h);
  std::swap(r.e, r.l);
  r.pc = static_cast<uint16_t>(r.pc + 1);
}

template <IndexMode X, Bus B>
inline void ex_sp_xy(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t value = bus.read_word(r.sp);
  bus.write_word(r.sp, get_xy<X>(r));
  set_xy<X>(r, value);
  r.wz = value;
  next<X>(r, 1);
}

template <int p, IndexMode X, Bus B>
inline void pop_rp(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  set_rp<p, X>(r, pop_word(r, bus));
  next<X>(r, 1);
}

template <Bus B>
inline void pop_af(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.a = bus.read_byte(static_cast<uint16_t>(r.sp + 1));
  r.flags = unpack_flags(bus.read_byte(r.sp));
  r.sp = static_cast<uint16_t>(r.sp + 2);
  r.pc = static_cast<uint16_t>(r.pc + 1);
}

template <int p, IndexMode X, Bus B>
inline void push_rp(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  push_word(r, bus, get_rp<p, X>(r));
  next<X>(r, 1);
}

template <Bus B>
inline void push_af(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.sp = static_cast<uint16_t>(r.sp - 2);
  bus.write_byte(r.sp, pack_flags_fast(r.flags));
  bus.write_byte(static_cast<uint16_t>(r.sp + 1), r.a);
  r.pc = static_cast<uint16_t>(r.pc + 1);
}

// ---- arithmetic ----

template <int y, IndexMode X>
inline void inc_r(Z80Cpu& cpu) {
  uint8_t& reg = reg8<y, X>(cpu.main);
  reg = alu_inc(cpu, reg);
  next<X>(cpu.main, 1);
}

template <int y, IndexMode X>
inline void dec_r(Z80Cpu& cpu) {
  uint8_t& reg = reg8<y, X>(cpu.main);
  reg = alu_dec(cpu, reg);
  next<X>(cpu.main, 1);
}

template <IndexMode X, Bus B>
inline void inc_m(Z80Cpu& cpu, B& bus) {
  const uint16_t address = memory_operand<X>(cpu, bus);
  bus.write_byte(address, alu_inc(cpu, bus.read_byte(address)));
  next<X>(cpu.main, 1 + displacement_length<X>);
}

template <IndexMode X, Bus B>
inline void dec_m(Z80Cpu& cpu, B& bus) {
  const uint16_t address = memory_operand<X>(cpu, bus);
  bus.write_byte(address, alu_dec(cpu, bus.read_byte(address)));
  next<X>(cpu.main, 1 + displacement_length<X>);
}

template <int p, IndexMode X>
inline void inc_rp(RegisterSet& r) {
  set_rp<p, X>(r, static_cast<uint16_t>(get_rp<p, X>(r) + 1));
  next<X>(r, 1);
}

template <int p, IndexMode X>
inline void dec_rp(RegisterSet& r) {
  set_rp<p, X>(r, static_cast<uint16_t>(get_rp<p, X>(r) - 1));
  next<X>(r, 1);
}

template <int p, IndexMode X>
inline void add_xy_rp(Z80Cpu& cpu) {
  RegisterSet& r = cpu.main;
  set_xy<X>(r, alu_add16(cpu, get_xy<X>(r), get_rp<p, X>(r)));
  next<X>(r, 1);
}

template <int y, int z, IndexMode X>
inline void alu_r(Z80Cpu& cpu) {
  alu_op<y>(cpu, reg8<z, X>(cpu.main));
  next<X>(cpu.main, 1);
}

template <int y, IndexMode X, Bus B>
inline void alu_m(Z80Cpu& cpu, B& bus) {
  const uint16_t address = memory_operand<X>(cpu, bus);
  alu_op<y>(cpu, bus.read_byte(address));
  next<X>(cpu.main, 1 + displacement_length<X>);
}

template <int y, Bus B>
inline void alu_n(Z80Cpu& cpu, B& bus) {
  alu_op<y>(cpu, bus.read_byte(static_cast<uint16_t>(cpu.main.pc + 1)));
  cpu.main.pc = static_cast<uint16_t>(cpu.main.pc + 2);
}

inline void rlca(Z80Cpu& cpu) { alu_rlca(cpu); ++cpu.main.pc; }
inline void rrca(Z80Cpu& cpu) { alu_rrca(cpu); ++cpu.main.pc; }
inline void rla(Z80Cpu& cpu) { alu_rla(cpu); ++cpu.main.pc; }
inline void rra(Z80Cpu& cpu) { alu_rra(cpu); ++cpu.main.pc; }
inline void daa(Z80Cpu& cpu) { alu_daa(cpu); ++cpu.main.pc; }

inline void cpl(Z80Cpu& cpu) {
  RegisterSet& r = cpu.main;
  r.a = static_cast<uint8_t>(~r.a);
  Flags flags = r.flags;
  flags.bit5 = (r.a >> 5) & 1;
  flags.bit3 = (r.a >> 3) & 1;
  flags.half_carry = 1;
  flags.subtract = 1;
  commit_flags(cpu, flags);
  ++r.pc;
}

// SCF and CCF take X and Y from ((q ^ F) | A): from A alone when the previous
// instruction set the flags, from F | A when it did not.
inline void scf_ccf_xy(Z80Cpu& cpu, Flags& flags, uint8_t previous_q) {
  const uint8_t source = static_cast<uint8_t>((previous_q ^ pack_flags_fast(cpu.main.flags)) | cpu.main.a);
  flags.bit5 = (source >> 5) & 1;
  flags.bit3 = (source >> 3) & 1;
}

inline void scf(Z80Cpu& cpu, uint8_t previous_q) {
  Flags flags = cpu.main.flags;
  scf_ccf_xy(cpu, flags, previous_q);
  flags.half_carry = 0;
  flags.subtract = 0;
  flags.carry = 1;
  commit_flags(cpu, flags);
  ++cpu.main.pc;
}

inline void ccf(Z80Cpu& cpu, uint8_t previous_q) {
  Flags flags = cpu.main.flags;
  scf_ccf_xy(cpu, flags, previous_q);
  flags.half_carry = cpu.main.flags.carry;
  flags.subtract = 0;
  flags.carry = cpu.main.flags.carry ^ 1;
  commit_flags(cpu, flags);
  ++cpu.main.pc;
}

// ---- control ----

// PC stays on the HALT opcode; the step function idles until an interrupt.
inline void halt(Z80Cpu& cpu) { cpu.halted = true; }

inline void di(Z80Cpu& cpu) {
  cpu.iff1 = false;
  cpu.iff2 = false;
  cpu.ei_delay = 0;
  ++cpu.main.pc;
}

// Interrupts stay closed until one more instruction has run: the step
// function counts ei_delay down after this one and after the next.
inline void ei(Z80Cpu& cpu) {
  cpu.iff1 = true;
  cpu.iff2 = true;
  cpu.ei_delay = 2;
  ++cpu.main.pc;
}

template <Bus B>
inline uint32_t djnz(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.b = static_cast<uint8_t>(r.b - 1);
  if (r.b != 0) {
    const auto e = static_cast<int8_t>(bus.read_byte(static_cast<uint16_t>(r.pc + 1)));
    r.pc = static_cast<uint16_t>(r.pc + 2 + e);
    r.wz = r.pc;
    return 13;
  }
  r.pc = static_cast<uint16_t>(r.pc + 2);
  return 8;
}

template <Bus B>
inline void jr(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const auto e = static_cast<int8_t>(bus.read_byte(static_cast<uint16_t>(r.pc + 1)));
  r.pc = static_cast<uint16_t>(r.pc + 2 + e);
  r.wz = r.pc;
}

template <int cc, Bus B>
inline uint32_t jr_cc(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  if (condition<cc>(r.flags)) {
    jr(cpu, bus);
    return 12;
  }
  r.pc = static_cast<uint16_t>(r.pc + 2);
  return 7;
}

template <Bus B>
inline void jp(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.pc = r.wz = bus.read_word(static_cast<uint16_t>(r.pc + 1));
}

template <int cc, Bus B>
inline void jp_cc(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.wz = bus.read_word(static_cast<uint16_t>(r.pc + 1));
  r.pc = condition<cc>(r.flags) ? r.wz : static_cast<uint16_t>(r.pc + 3);
}

template <IndexMode X>
inline void jp_xy(RegisterSet& r) { r.pc = get_xy<X>(r); }

template <Bus B>
inline void call(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.wz = bus.read_word(static_cast<uint16_t>(r.pc + 1));
  push_word(r, bus, static_cast<uint16_t>(r.pc + 3));
  r.pc = r.wz;
}

// Returns the T-states beyond the not-taken time.
template <int cc, Bus B>
inline uint32_t call_cc(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.wz = bus.read_word(static_cast<uint16_t>(r.pc + 1));
  if (condition<cc>(r.flags)) {
    push_word(r, bus, static_cast<uint16_t>(r.pc + 3));
    r.pc = r.wz;
    return 7;
  }
  r.pc = static_cast<uint16_t>(r.pc + 3);
  return 0;
}

template <Bus B>
inline void ret(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  r.pc = r.wz = pop_word(r, bus);
}

// Returns the T-states beyond the not-taken time.
template <int cc, Bus B>
inline uint32_t ret_cc(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  if (condition<cc>(r.flags)) {
    ret(cpu, bus);
    return 6;
  }
  r.pc = static_cast<uint16_t>(r.pc + 1);
  return 0;
}

// An RST supplied by an interrupt acknowledge did not come from memory, so
// the interrupted program resumes at PC itself.
template <int y, Bus B>
inline void rst(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  push_word(r, bus, cpu.int_acknowledged ? r.pc : static_cast<uint16_t>(r.pc + 1));
  r.pc = r.wz = static_cast<uint16_t>(y * 8);
}

// ---- ports ----

template <Bus B>
inline void out_n_a(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint8_t n = bus.read_byte(static_cast<uint16_t>(r.pc + 1));
  bus.port_out(static_cast<uint16_t>((r.a << 8) | n), r.a);
  r.wz = static_cast<uint16_t>((r.a << 8) | ((n + 1) & 0xFF));
  r.pc = static_cast<uint16_t>(r.pc + 2);
}

template <Bus B>
inline void in_a_n(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint8_t n = bus.read_byte(static_cast<uint16_t>(r.pc + 1));
  const auto port = static_cast<uint16_t>((r.a << 8) | n);
  r.a = bus.port_in(port);
  r.wz = static_cast<uint16_t>(port + 1);
  r.pc = static_cast<uint16_t>(r.pc + 2);
}

// ---- opcodes that never reach an executor ----

// A prefix byte handed to the unprefixed executor (the step function never
// does this): recorded, skipped.
inline uint32_t prefix_in_base(Z80Cpu& cpu) {
  corvina::record_unknown_opcode(cpu);
  cpu.main.pc = static_cast<uint16_t>(cpu.main.pc + 1);
  return 0;
}

}  // namespace z80
}  // namespace corvina
