// The instructions of the CB, ED and DD CB / FD CB pages, one small helper
// each (the DD and FD pages reuse ops_base.h).
//
// WZ (MEMPTR) follows the table of the "memptr_eng" notes by boo_boo and
// Vladimir Kladov, checked by the FUSE core tests, with two corrections the
// real chip shows: INI/IND take BC +/- 1 before B is decremented, and
// RRD/RLD leave HL + 1.
//
// Not modelled: the extra X/Y/H/P changes that the repeating block
// instructions make on the iterations that repeat (found on silicon in
// 2018); the FUSE tests and the exercisers do not see them.
#pragma once

#include <cstdint>

#include "z80/alu.h"
#include "z80/bus.h"
#include "z80/ops_base.h"
#include "z80/registers.h"

namespace corvina {

namespace z80 {

// Register code 0-7 decoded at run time (CB and DD CB pages): B, C, D, E, H,
// L, -, A with the real H and L. Code 6 (memory) never reaches here.
inline uint8_t& reg8_by_code(RegisterSet& r, int code) {
  switch (code) {
    case 0: return r.b;
    case 1: return r.c;
    case 2: return r.d;
    case 3: return r.e;
    case 4: return r.h;
    case 5: return r.l;
    default: return r.a;
  }
}

inline uint16_t rp_by_code(const RegisterSet& r, int p) {
  switch (p) {
    case 0: return get_bc(r);
    case 1: return get_de(r);
    case 2: return get_hl(r);
    default: return r.sp;
  }
}

// BIT n: S only for bit 7, Z and P/V both "bit clear", X and Y from a byte
// that depends on the addressing mode (the register, WZ, or the address).
inline void bit_flags(Z80Cpu& cpu, int bit, uint8_t value, uint8_t xy_source) {
  const uint8_t tested = value & (1 << bit);
  Flags flags = cpu.main.flags;
  flags.sign = (tested >> 7) & 1;
  flags.zero = tested == 0;
  flags.bit5 = (xy_source >> 5) & 1;
  flags.half_carry = 1;
  flags.bit3 = (xy_source >> 3) & 1;
  flags.parity_overflow = tested == 0;
  flags.subtract = 0;
  commit_flags(cpu, flags);
}

}  // namespace z80

// ---- CB page ----

template <Bus B>
inline void test_bit(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  const int bit = (opcode >> 3) & 7;
  const int code = opcode & 7;
  RegisterSet& r = cpu.main;
  if (code == 6) {
    z80::bit_flags(cpu, bit, bus.read_byte(get_hl(r)), static_cast<uint8_t>(r.wz >> 8));
  } else {
    const uint8_t value = z80::reg8_by_code(r, code);
    z80::bit_flags(cpu, bit, value, value);
  }
}

template <Bus B>
inline void reset_bit(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  const auto mask = static_cast<uint8_t>(~(1 << ((opcode >> 3) & 7)));
  const int code = opcode & 7;
  RegisterSet& r = cpu.main;
  if (code == 6) {
    const uint16_t address = get_hl(r);
    bus.write_byte(address, bus.read_byte(address) & mask);
  } else {
    z80::reg8_by_code(r, code) &= mask;
  }
}

template <Bus B>
inline void set_bit(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  const auto mask = static_cast<uint8_t>(1 << ((opcode >> 3) & 7));
  const int code = opcode & 7;
  RegisterSet& r = cpu.main;
  if (code == 6) {
    const uint16_t address = get_hl(r);
    bus.write_byte(address, bus.read_byte(address) | mask);
  } else {
    z80::reg8_by_code(r, code) |= mask;
  }
}

template <Bus B>
inline void rotate_shift(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  const int y = (opcode >> 3) & 7;
  const int code = opcode & 7;
  RegisterSet& r = cpu.main;
  if (code == 6) {
    const uint16_t address = get_hl(r);
    bus.write_byte(address, alu_shift(cpu, y, bus.read_byte(address)));
  } else {
    uint8_t& reg = z80::reg8_by_code(r, code);
    reg = alu_shift(cpu, y, reg);
  }
}

// DD CB d op / FD CB d op. The undocumented forms with a register code other
// than 6 also copy the result into that register (real H and L).
template <Bus B>
inline uint32_t execute_index_bit_op(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint8_t prefix = bus.read_byte(r.pc);
  const auto d = static_cast<int8_t>(bus.read_byte(static_cast<uint16_t>(r.pc + 2)));
  const uint8_t op = bus.read_byte(static_cast<uint16_t>(r.pc + 3));
  r.pc = static_cast<uint16_t>(r.pc + 4);
  const uint16_t base = prefix == 0xFD ? get_iy(r) : get_ix(r);
  const auto address = static_cast<uint16_t>(base + d);
  r.wz = address;
  const uint8_t value = bus.read_byte(address);
  const int y = (op >> 3) & 7;
  uint8_t result;
  switch (op >> 6) {
    case 0:
      result = alu_shift(cpu, y, value);
      break;
    case 1:
      z80::bit_flags(cpu, y, value, static_cast<uint8_t>(address >> 8));
      return 20;
    case 2:
      result = static_cast<uint8_t>(value & ~(1 << y));
      break;
    default:
      result = static_cast<uint8_t>(value | (1 << y));
      break;
  }
  bus.write_byte(address, result);
  if ((op & 7) != 6) z80::reg8_by_code(r, op & 7) = result;
  return 23;
}

// ---- block transfers and compares ----

// X and Y come from byte + A: Y is its bit 1, X its bit 3.
template <Bus B>
inline void block_load_step(Z80Cpu& cpu, B& bus, int direction) {
  RegisterSet& r = cpu.main;
  const uint8_t value = bus.read_byte(get_hl(r));
  bus.write_byte(get_de(r), value);
  set_hl(r, static_cast<uint16_t>(get_hl(r) + direction));
  set_de(r, static_cast<uint16_t>(get_de(r) + direction));
  const auto bc = static_cast<uint16_t>(get_bc(r) - 1);
  set_bc(r, bc);
  const auto n = static_cast<uint8_t>(value + r.a);
  Flags flags = r.flags;
  flags.bit5 = (n >> 1) & 1;
  flags.half_carry = 0;
  flags.bit3 = (n >> 3) & 1;
  flags.parity_overflow = bc != 0;
  flags.subtract = 0;
  commit_flags(cpu, flags);
}

template <Bus B>
inline void ldi_step(Z80Cpu& cpu, B& bus) { block_load_step(cpu, bus, +1); }
template <Bus B>
inline void ldd_step(Z80Cpu& cpu, B& bus) { block_load_step(cpu, bus, -1); }

// X and Y come from A - byte - H (H as just computed).
template <Bus B>
inline void block_compare_step(Z80Cpu& cpu, B& bus, int direction) {
  RegisterSet& r = cpu.main;
  const uint8_t value = bus.read_byte(get_hl(r));
  const auto result = static_cast<uint8_t>(r.a - value);
  set_hl(r, static_cast<uint16_t>(get_hl(r) + direction));
  const auto bc = static_cast<uint16_t>(get_bc(r) - 1);
  set_bc(r, bc);
  r.wz = static_cast<uint16_t>(r.wz + direction);
  Flags flags = r.flags;
  flags.sign = (result >> 7) & 1;
  flags.zero = result == 0;
  flags.half_carry = (r.a & 0x0F) < (value & 0x0F);
  const auto n = static_cast<uint8_t>(result - flags.half_carry);
  flags.bit5 = (n >> 1) & 1;
  flags.bit3 = (n >> 3) & 1;
  flags.parity_overflow = bc != 0;
  flags.subtract = 1;
  commit_flags(cpu, flags);
}

template <Bus B>
inline void cpi_step(Z80Cpu& cpu, B& bus) { block_compare_step(cpu, bus, +1); }
template <Bus B>
inline void cpd_step(Z80Cpu& cpu, B& bus) { block_compare_step(cpu, bus, -1); }

// WZ := BC +/- 1 with B as read by the port access, before the decrement.
template <Bus B>
inline void block_in_step(Z80Cpu& cpu, B& bus, int direction) {
  RegisterSet& r = cpu.main;
  const uint16_t bc = get_bc(r);
  const uint8_t value = bus.port_in(bc);
  r.wz = static_cast<uint16_t>(bc + direction);
  bus.write_byte(get_hl(r), value);
  set_hl(r, static_cast<uint16_t>(get_hl(r) + direction));
  r.b = static_cast<uint8_t>(r.b - 1);
  block_io_flags(cpu, value, static_cast<uint8_t>(r.c + direction));
}

// The port address carries B after its decrement, and so does WZ.
template <Bus B>
inline void block_out_step(Z80Cpu& cpu, B& bus, int direction) {
  RegisterSet& r = cpu.main;
  const uint8_t value = bus.read_byte(get_hl(r));
  r.b = static_cast<uint8_t>(r.b - 1);
  const uint16_t bc = get_bc(r);
  bus.port_out(bc, value);
  r.wz = static_cast<uint16_t>(bc + direction);
  set_hl(r, static_cast<uint16_t>(get_hl(r) + direction));
  block_io_flags(cpu, value, r.l);
}

namespace z80 {

// A repeating block instruction leaves PC on its ED byte, so the next step
// runs it again (and can take an interrupt in between).
inline uint32_t repeat_or_finish(RegisterSet& r, bool repeat) {
  if (repeat) {
    r.wz = static_cast<uint16_t>(r.pc + 1);
    return 21;
  }
  r.pc = static_cast<uint16_t>(r.pc + 2);
  return 16;
}

inline uint32_t finish_block(RegisterSet& r) {
  r.pc = static_cast<uint16_t>(r.pc + 2);
  return 16;
}

template <Bus B> inline uint32_t ldi(Z80Cpu& cpu, B& bus) { ldi_step(cpu, bus); return finish_block(cpu.main); }
template <Bus B> inline uint32_t ldd(Z80Cpu& cpu, B& bus) { ldd_step(cpu, bus); return finish_block(cpu.main); }
template <Bus B> inline uint32_t cpi(Z80Cpu& cpu, B& bus) { cpi_step(cpu, bus); return finish_block(cpu.main); }
template <Bus B> inline uint32_t cpd(Z80Cpu& cpu, B& bus) { cpd_step(cpu, bus); return finish_block(cpu.main); }
template <Bus B> inline uint32_t ini(Z80Cpu& cpu, B& bus) { block_in_step(cpu, bus, +1); return finish_block(cpu.main); }
template <Bus B> inline uint32_t ind(Z80Cpu& cpu, B& bus) { block_in_step(cpu, bus, -1); return finish_block(cpu.main); }
template <Bus B> inline uint32_t outi(Z80Cpu& cpu, B& bus) { block_out_step(cpu, bus, +1); return finish_block(cpu.main); }
template <Bus B> inline uint32_t outd(Z80Cpu& cpu, B& bus) { block_out_step(cpu, bus, -1); return finish_block(cpu.main); }

template <Bus B>
inline uint32_t ldir(Z80Cpu& cpu, B& bus) {
  ldi_step(cpu, bus);
  return repeat_or_finish(cpu.main, get_bc(cpu.main) != 0);
}
template <Bus B>
inline uint32_t lddr(Z80Cpu& cpu, B& bus) {
  ldd_step(cpu, bus);
  return repeat_or_finish(cpu.main, get_bc(cpu.main) != 0);
}
template <Bus B>
inline uint32_t cpir(Z80Cpu& cpu, B& bus) {
  cpi_step(cpu, bus);
  return repeat_or_finish(cpu.main, get_bc(cpu.main) != 0 && !cpu.main.flags.zero);
}
template <Bus B>
inline uint32_t cpdr(Z80Cpu& cpu, B& bus) {
  cpd_step(cpu, bus);
  return repeat_or_finish(cpu.main, get_bc(cpu.main) != 0 && !cpu.main.flags.zero);
}

// The input and output repeats leave WZ as the iteration set it.
inline uint32_t repeat_io_or_finish(RegisterSet& r) {
  if (r.b != 0) return 21;
  return finish_block(r);
}
template <Bus B> inline uint32_t inir(Z80Cpu& cpu, B& bus) { block_in_step(cpu, bus, +1); return repeat_io_or_finish(cpu.main); }
template <Bus B> inline uint32_t indr(Z80Cpu& cpu, B& bus) { block_in_step(cpu, bus, -1); return repeat_io_or_finish(cpu.main); }
template <Bus B> inline uint32_t otir(Z80Cpu& cpu, B& bus) { block_out_step(cpu, bus, +1); return repeat_io_or_finish(cpu.main); }
template <Bus B> inline uint32_t otdr(Z80Cpu& cpu, B& bus) { block_out_step(cpu, bus, -1); return repeat_io_or_finish(cpu.main); }

// ---- ED page, the rest ----

inline void ed_next(RegisterSet& r) { r.pc = static_cast<uint16_t>(r.pc + 2); }

// IN r,(C) and IN (C) (code 6: flags only).
template <int code, Bus B>
inline void in_r_c(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t bc = get_bc(r);
  const uint8_t value = bus.port_in(bc);
  if constexpr (code != 6) reg8<code>(r) = value;
  Flags flags = sign_zero_parity_flags[value];
  flags.carry = r.flags.carry;
  commit_flags(cpu, flags);
  r.wz = static_cast<uint16_t>(bc + 1);
  ed_next(r);
}

// OUT (C),r and OUT (C),0 (code 6).
template <int code, Bus B>
inline void out_c_r(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t bc = get_bc(r);
  uint8_t value = 0;
  if constexpr (code != 6) value = reg8<code>(r);
  bus.port_out(bc, value);
  r.wz = static_cast<uint16_t>(bc + 1);
  ed_next(r);
}

template <int p>
inline void sbc_hl_rp(Z80Cpu& cpu) {
  alu_sbc16(cpu, get_rp<p>(cpu.main));
  ed_next(cpu.main);
}
template <int p>
inline void adc_hl_rp(Z80Cpu& cpu) {
  alu_adc16(cpu, get_rp<p>(cpu.main));
  ed_next(cpu.main);
}

template <int p, Bus B>
inline void ld_nn_rp(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = bus.read_word(static_cast<uint16_t>(r.pc + 2));
  bus.write_word(address, get_rp<p>(r));
  r.wz = static_cast<uint16_t>(address + 1);
  r.pc = static_cast<uint16_t>(r.pc + 4);
}

template <int p, Bus B>
inline void ld_rp_nn_indirect(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = bus.read_word(static_cast<uint16_t>(r.pc + 2));
  set_rp<p>(r, bus.read_word(address));
  r.wz = static_cast<uint16_t>(address + 1);
  r.pc = static_cast<uint16_t>(r.pc + 4);
}

inline void neg(Z80Cpu& cpu) {
  RegisterSet& r = cpu.main;
  const uint8_t a = r.a;
  const auto result = static_cast<uint8_t>(0 - a);
  Flags flags = sign_zero_flags(result);
  flags.half_carry = (a & 0x0F) != 0;
  flags.parity_overflow = a == 0x80;
  flags.subtract = 1;
  flags.carry = a != 0;
  r.a = result;
  commit_flags(cpu, flags);
  ed_next(r);
}

// RETN and RETI alike: both copy IFF2 back into IFF1.
template <Bus B>
inline void retn(Z80Cpu& cpu, B& bus) {
  cpu.iff1 = cpu.iff2;
  RegisterSet& r = cpu.main;
  r.pc = r.wz = pop_word(r, bus);
}

template <int mode>
inline void im(Z80Cpu& cpu) {
  cpu.interrupt_mode = mode;
  ed_next(cpu.main);
}

inline void ld_i_a(Z80Cpu& cpu) {
  cpu.main.i = cpu.main.a;
  ed_next(cpu.main);
}

inline void ld_r_a(Z80Cpu& cpu) {
  cpu.main.r = cpu.main.a;
  ed_next(cpu.main);
}

// P/V is IFF2, except that it reads 0 when an interrupt is accepted right
// after this instruction: on the NMOS Z80 the acknowledge clears IFF2 before
// P/V is latched. Within a step model that happens only when this
// instruction directly follows EI while the request is already waiting.
inline void ld_a_ir(Z80Cpu& cpu, uint8_t value) {
  RegisterSet& r = cpu.main;
  r.a = value;
  Flags flags = sign_zero_flags(value);
  const bool accepted_next = cpu.int_pending && cpu.iff1 && cpu.ei_delay != 0;
  flags.parity_overflow = cpu.iff2 && !accepted_next;
  flags.carry = r.flags.carry;
  commit_flags(cpu, flags);
  ed_next(r);
}
inline void ld_a_i(Z80Cpu& cpu) { ld_a_ir(cpu, cpu.main.i); }
inline void ld_a_r(Z80Cpu& cpu) { ld_a_ir(cpu, cpu.main.r); }

inline void rotate_digit_flags(Z80Cpu& cpu) {
  RegisterSet& r = cpu.main;
  Flags flags = sign_zero_parity_flags[r.a];
  flags.carry = r.flags.carry;
  commit_flags(cpu, flags);
}

template <Bus B>
inline void rrd(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = get_hl(r);
  const uint8_t m = bus.read_byte(address);
  const uint8_t a = r.a;
  r.a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
  bus.write_byte(address, static_cast<uint8_t>((a << 4) | (m >> 4)));
  r.wz = static_cast<uint16_t>(address + 1);
  rotate_digit_flags(cpu);
  ed_next(r);
}

template <Bus B>
inline void rld(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint16_t address = get_hl(r);
  const uint8_t m = bus.read_byte(address);
  const uint8_t a = r.a;
  r.a = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
  bus.write_byte(address, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
  r.wz = static_cast<uint16_t>(address + 1);
  rotate_digit_flags(cpu);
  ed_next(r);
}

// ED 77, ED 7F and every undefined ED opcode: an 8 T-state no-op.
inline void ed_nop(Z80Cpu& cpu) { ed_next(cpu.main); }

}  // namespace z80
}  // namespace corvina
