// The Z80 instruction cycle: one step runs one instruction, one idle HALT
// cycle or one interrupt acceptance, and returns its T-states.
//
// Modelled: every documented and undocumented instruction of the NMOS Z80
// (IXh/IXl/IYh/IYl, SLL, the DD CB copy-to-register forms, the ED mirrors,
// IN (C), OUT (C),0), flag bits 3 and 5, WZ (MEMPTR), Q (for SCF/CCF), R,
// HALT, NMI, interrupt modes 0, 1 and 2 and the one-instruction EI delay.
// Checked by ZEXDOC/ZEXALL, PRELIM and the FUSE core tests.
//
// Not modelled: memory and I/O contention or wait states (the machine adds
// them to the T-states a step returns); bus timing inside an instruction;
// multi-byte instructions on the data bus in mode 0 (only the first byte
// comes from the bus, the machine always supplies 0xFF).
//
// A lone DD or FD prefix (one followed by an opcode it does not change) is
// its own 4 T-state step; the next step runs the following byte as an
// ordinary opcode. Between those steps an interrupt can be taken.
//
// Header-only so that the machine's Bus inlines into the instruction loop.
// The opcode page, the fetch and run_instruction are always inlined, so that
// a caller's instruction loop holds the whole dispatch with no call per
// instruction; the interrupt acknowledge, the prefixed pages and the rare
// paths stay out of line.
#pragma once

#include <cstdint>

#include "z80/alu.h"
#include "z80/bus.h"
#include "z80/ops_base.h"
#include "z80/ops_prefixed.h"
#include "z80/registers.h"
#include "z80/timing.h"

namespace corvina {

template <Bus B>
uint32_t execute_prefixed(Z80Cpu& cpu, B& bus);

namespace z80 {

// A prefix met in the unprefixed page. On the step's own fetch it starts a
// prefixed instruction; the DD/FD pages never get here (a prefix after DD or
// FD runs that prefix on its own before the page is entered).
template <IndexMode X, Bus B>
inline uint32_t prefixed_from_page(Z80Cpu& cpu, B& bus) {
  if constexpr (X == IndexMode::hl) {
    return execute_prefixed(cpu, bus);
  } else {
    return prefix_in_base(cpu);
  }
}

constexpr bool is_prefix(uint8_t opcode) {
  return opcode == 0xCB || opcode == 0xDD || opcode == 0xED || opcode == 0xFD;
}

// The unprefixed page, shared by DD and FD through X. Under a prefix only
// the opcodes of has_index_form reach here. previous_q is the q that the
// previous step left (SCF and CCF read it).
template <IndexMode X, Bus B>
[[gnu::always_inline]] inline uint32_t execute_page(Z80Cpu& cpu, B& bus, uint8_t op, uint8_t previous_q) {
  RegisterSet& r = cpu.main;
  const uint32_t t = X == IndexMode::hl ? tstates_main[op] : tstates_index[op];
  switch (op) {
    case 0x00: nop<X>(r); break;
    case 0x01: ld_rp_nn<0, X>(cpu, bus); break;
    case 0x02: ld_pair_a<0>(cpu, bus); break;
    case 0x03: inc_rp<0, X>(r); break;
    case 0x04: inc_r<0, X>(cpu); break;
    case 0x05: dec_r<0, X>(cpu); break;
    case 0x06: ld_r_n<0, X>(cpu, bus); break;
    case 0x07: rlca(cpu); break;
    case 0x08: ex_af_af(cpu); break;
    case 0x09: add_xy_rp<0, X>(cpu); break;
    case 0x0A: ld_a_pair<0>(cpu, bus); break;
    case 0x0B: dec_rp<0, X>(r); break;
    case 0x0C: inc_r<1, X>(cpu); break;
    case 0x0D: dec_r<1, X>(cpu); break;
    case 0x0E: ld_r_n<1, X>(cpu, bus); break;
    case 0x0F: rrca(cpu); break;
    case 0x10: return djnz(cpu, bus);
    case 0x11: ld_rp_nn<1, X>(cpu, bus); break;
    case 0x12: ld_pair_a<1>(cpu, bus); break;
    case 0x13: inc_rp<1, X>(r); break;
    case 0x14: inc_r<2, X>(cpu); break;
    case 0x15: dec_r<2, X>(cpu); break;
    case 0x16: ld_r_n<2, X>(cpu, bus); break;
    case 0x17: rla(cpu); break;
    case 0x18: jr(cpu, bus); break;
    case 0x19: add_xy_rp<1, X>(cpu); break;
    case 0x1A: ld_a_pair<1>(cpu, bus); break;
    case 0x1B: dec_rp<1, X>(r); break;
    case 0x1C: inc_r<3, X>(cpu); break;
    case 0x1D: dec_r<3, X>(cpu); break;
    case 0x1E: ld_r_n<3, X>(cpu, bus); break;
    case 0x1F: rra(cpu); break;
    case 0x20: return jr_cc<0>(cpu, bus);
    case 0x21: ld_rp_nn<2, X>(cpu, bus); break;
    case 0x22: ld_nn_xy<X>(cpu, bus); break;
    case 0x23: inc_rp<2, X>(r); break;
    case 0x24: inc_r<4, X>(cpu); break;
    case 0x25: dec_r<4, X>(cpu); break;
    case 0x26: ld_r_n<4, X>(cpu, bus); break;
    case 0x27: daa(cpu); break;
    case 0x28: return jr_cc<1>(cpu, bus);
    case 0x29: add_xy_rp<2, X>(cpu); break;
    case 0x2A: ld_xy_nn<X>(cpu, bus); break;
    case 0x2B: dec_rp<2, X>(r); break;
    case 0x2C: inc_r<5, X>(cpu); break;
    case 0x2D: dec_r<5, X>(cpu); break;
    case 0x2E: ld_r_n<5, X>(cpu, bus); break;
    case 0x2F: cpl(cpu); break;
    case 0x30: return jr_cc<2>(cpu, bus);
    case 0x31: ld_rp_nn<3, X>(cpu, bus); break;
    case 0x32: ld_nn_a(cpu, bus); break;
    case 0x33: inc_rp<3, X>(r); break;
    case 0x34: inc_m<X>(cpu, bus); break;
    case 0x35: dec_m<X>(cpu, bus); break;
    case 0x36: ld_m_n<X>(cpu, bus); break;
    case 0x37: scf(cpu, previous_q); break;
    case 0x38: return jr_cc<3>(cpu, bus);
    case 0x39: add_xy_rp<3, X>(cpu); break;
    case 0x3A: ld_a_nn(cpu, bus); break;
    case 0x3B: dec_rp<3, X>(r); break;
    case 0x3C: inc_r<7, X>(cpu); break;
    case 0x3D: dec_r<7, X>(cpu); break;
    case 0x3E: ld_r_n<7, X>(cpu, bus); break;
    case 0x3F: ccf(cpu, previous_q); break;
    case 0x40: ld_r_r<0, 0, X>(r); break;
    case 0x41: ld_r_r<0, 1, X>(r); break;
    case 0x42: ld_r_r<0, 2, X>(r); break;
    case 0x43: ld_r_r<0, 3, X>(r); break;
    case 0x44: ld_r_r<0, 4, X>(r); break;
    case 0x45: ld_r_r<0, 5, X>(r); break;
    case 0x46: ld_r_m<0, X>(cpu, bus); break;
    case 0x47: ld_r_r<0, 7, X>(r); break;
    case 0x48: ld_r_r<1, 0, X>(r); break;
    case 0x49: ld_r_r<1, 1, X>(r); break;
    case 0x4A: ld_r_r<1, 2, X>(r); break;
    case 0x4B: ld_r_r<1, 3, X>(r); break;
    case 0x4C: ld_r_r<1, 4, X>(r); break;
    case 0x4D: ld_r_r<1, 5, X>(r); break;
    case 0x4E: ld_r_m<1, X>(cpu, bus); break;
    case 0x4F: ld_r_r<1, 7, X>(r); break;
    case 0x50: ld_r_r<2, 0, X>(r); break;
    case 0x51: ld_r_r<2, 1, X>(r); break;
    case 0x52: ld_r_r<2, 2, X>(r); break;
    case 0x53: ld_r_r<2, 3, X>(r); break;
    case 0x54: ld_r_r<2, 4, X>(r); break;
    case 0x55: ld_r_r<2, 5, X>(r); break;
    case 0x56: ld_r_m<2, X>(cpu, bus); break;
    case 0x57: ld_r_r<2, 7, X>(r); break;
    case 0x58: ld_r_r<3, 0, X>(r); break;
    case 0x59: ld_r_r<3, 1, X>(r); break;
    case 0x5A: ld_r_r<3, 2, X>(r); break;
    case 0x5B: ld_r_r<3, 3, X>(r); break;
    case 0x5C: ld_r_r<3, 4, X>(r); break;
    case 0x5D: ld_r_r<3, 5, X>(r); break;
    case 0x5E: ld_r_m<3, X>(cpu, bus); break;
    case 0x5F: ld_r_r<3, 7, X>(r); break;
    case 0x60: ld_r_r<4, 0, X>(r); break;
    case 0x61: ld_r_r<4, 1, X>(r); break;
    case 0x62: ld_r_r<4, 2, X>(r); break;
    case 0x63: ld_r_r<4, 3, X>(r); break;
    case 0x64: ld_r_r<4, 4, X>(r); break;
    case 0x65: ld_r_r<4, 5, X>(r); break;
    case 0x66: ld_r_m<4, X>(cpu, bus); break;
    case 0x67: ld_r_r<4, 7, X>(r); break;
    case 0x68: ld_r_r<5, 0, X>(r); break;
    case 0x69: ld_r_r<5, 1, X>(r); break;
    case 0x6A: ld_r_r<5, 2, X>(r); break;
    case 0x6B: ld_r_r<5, 3, X>(r); break;
    case 0x6C: ld_r_r<5, 4, X>(r); break;
    case 0x6D: ld_r_r<5, 5, X>(r); break;
    case 0x6E: ld_r_m<5, X>(cpu, bus); break;
    case 0x6F: ld_r_r<5, 7, X>(r); break;
    case 0x70: ld_m_r<0, X>(cpu, bus); break;
    case 0x71: ld_m_r<1, X>(cpu, bus); break;
    case 0x72: ld_m_r<2, X>(cpu, bus); break;
    case 0x73: ld_m_r<3, X>(cpu, bus); break;
    case 0x74: ld_m_r<4, X>(cpu, bus); break;
    case 0x75: ld_m_r<5, X>(cpu, bus); break;
    case 0x76: halt(cpu); break;
    case 0x77: ld_m_r<7, X>(cpu, bus); break;
    case 0x78: ld_r_r<7, 0, X>(r); break;
    case 0x79: ld_r_r<7, 1, X>(r); break;
    case 0x7A: ld_r_r<7, 2, X>(r); break;
    case 0x7B: ld_r_r<7, 3, X>(r); break;
    case 0x7C: ld_r_r<7, 4, X>(r); break;
    case 0x7D: ld_r_r<7, 5, X>(r); break;
    case 0x7E: ld_r_m<7, X>(cpu, bus); break;
    case 0x7F: ld_r_r<7, 7, X>(r); break;
    case 0x80: alu_r<0, 0, X>(cpu); break;
    case 0x81: alu_r<0, 1, X>(cpu); break;
    case 0x82: alu_r<0, 2, X>(cpu); break;
    case 0x83: alu_r<0, 3, X>(cpu); break;
    case 0x84: alu_r<0, 4, X>(cpu); break;
    case 0x85: alu_r<0, 5, X>(cpu); break;
    case 0x86: alu_m<0, X>(cpu, bus); break;
    case 0x87: alu_r<0, 7, X>(cpu); break;
    case 0x88: alu_r<1, 0, X>(cpu); break;
    case 0x89: alu_r<1, 1, X>(cpu); break;
    case 0x8A: alu_r<1, 2, X>(cpu); break;
    case 0x8B: alu_r<1, 3, X>(cpu); break;
    case 0x8C: alu_r<1, 4, X>(cpu); break;
    case 0x8D: alu_r<1, 5, X>(cpu); break;
    case 0x8E: alu_m<1, X>(cpu, bus); break;
    case 0x8F: alu_r<1, 7, X>(cpu); break;
    case 0x90: alu_r<2, 0, X>(cpu); break;
    case 0x91: alu_r<2, 1, X>(cpu); break;
    case 0x92: alu_r<2, 2, X>(cpu); break;
    case 0x93: alu_r<2, 3, X>(cpu); break;
    case 0x94: alu_r<2, 4, X>(cpu); break;
    case 0x95: alu_r<2, 5, X>(cpu); break;
    case 0x96: alu_m<2, X>(cpu, bus); break;
    case 0x97: alu_r<2, 7, X>(cpu); break;
    case 0x98: alu_r<3, 0, X>(cpu); break;
    case 0x99: alu_r<3, 1, X>(cpu); break;
    case 0x9A: alu_r<3, 2, X>(cpu); break;
    case 0x9B: alu_r<3, 3, X>(cpu); break;
    case 0x9C: alu_r<3, 4, X>(cpu); break;
    case 0x9D: alu_r<3, 5, X>(cpu); break;
    case 0x9E: alu_m<3, X>(cpu, bus); break;
    case 0x9F: alu_r<3, 7, X>(cpu); break;
    case 0xA0: alu_r<4, 0, X>(cpu); break;
    case 0xA1: alu_r<4, 1, X>(cpu); break;
    case 0xA2: alu_r<4, 2, X>(cpu); break;
    case 0xA3: alu_r<4, 3, X>(cpu); break;
    case 0xA4: alu_r<4, 4, X>(cpu); break;
    case 0xA5: alu_r<4, 5, X>(cpu); break;
    case 0xA6: alu_m<4, X>(cpu, bus); break;
    case 0xA7: alu_r<4, 7, X>(cpu); break;
    case 0xA8: alu_r<5, 0, X>(cpu); break;
    case 0xA9: alu_r<5, 1, X>(cpu); break;
    case 0xAA: alu_r<5, 2, X>(cpu); break;
    case 0xAB: alu_r<5, 3, X>(cpu); break;
    case 0xAC: alu_r<5, 4, X>(cpu); break;
    case 0xAD: alu_r<5, 5, X>(cpu); break;
    case 0xAE: alu_m<5, X>(cpu, bus); break;
    case 0xAF: alu_r<5, 7, X>(cpu); break;
    case 0xB0: alu_r<6, 0, X>(cpu); break;
    case 0xB1: alu_r<6, 1, X>(cpu); break;
    case 0xB2: alu_r<6, 2, X>(cpu); break;
    case 0xB3: alu_r<6, 3, X>(cpu); break;
    case 0xB4: alu_r<6, 4, X>(cpu); break;
    case 0xB5: alu_r<6, 5, X>(cpu); break;
    case 0xB6: alu_m<6, X>(cpu, bus); break;
    case 0xB7: alu_r<6, 7, X>(cpu); break;
    case 0xB8: alu_r<7, 0, X>(cpu); break;
    case 0xB9: alu_r<7, 1, X>(cpu); break;
    case 0xBA: alu_r<7, 2, X>(cpu); break;
    case 0xBB: alu_r<7, 3, X>(cpu); break;
    case 0xBC: alu_r<7, 4, X>(cpu); break;
    case 0xBD: alu_r<7, 5, X>(cpu); break;
    case 0xBE: alu_m<7, X>(cpu, bus); break;
    case 0xBF: alu_r<7, 7, X>(cpu); break;
    case 0xC0: return t + ret_cc<0>(cpu, bus);
    case 0xC1: pop_rp<0, X>(cpu, bus); break;
    case 0xC2: jp_cc<0>(cpu, bus); break;
    case 0xC3: jp(cpu, bus); break;
    case 0xC4: return t + call_cc<0>(cpu, bus);
    case 0xC5: push_rp<0, X>(cpu, bus); break;
    case 0xC6: alu_n<0>(cpu, bus); break;
    case 0xC7: rst<0>(cpu, bus); break;
    case 0xC8: return t + ret_cc<1>(cpu, bus);
    case 0xC9: ret(cpu, bus); break;
    case 0xCA: jp_cc<1>(cpu, bus); break;
    case 0xCB: return prefixed_from_page<X>(cpu, bus);
    case 0xCC: return t + call_cc<1>(cpu, bus);
    case 0xCD: call(cpu, bus); break;
    case 0xCE: alu_n<1>(cpu, bus); break;
    case 0xCF: rst<1>(cpu, bus); break;
    case 0xD0: return t + ret_cc<2>(cpu, bus);
    case 0xD1: pop_rp<1, X>(cpu, bus); break;
    case 0xD2: jp_cc<2>(cpu, bus); break;
    case 0xD3: out_n_a(cpu, bus); break;
    case 0xD4: return t + call_cc<2>(cpu, bus);
    case 0xD5: push_rp<1, X>(cpu, bus); break;
    case 0xD6: alu_n<2>(cpu, bus); break;
    case 0xD7: rst<2>(cpu, bus); break;
    case 0xD8: return t + ret_cc<3>(cpu, bus);
    case 0xD9: exx(cpu); break;
    case 0xDA: jp_cc<3>(cpu, bus); break;
    case 0xDB: in_a_n(cpu, bus); break;
    case 0xDC: return t + call_cc<3>(cpu, bus);
    case 0xDD: return prefixed_from_page<X>(cpu, bus);
    case 0xDE: alu_n<3>(cpu, bus); break;
    case 0xDF: rst<3>(cpu, bus); break;
    case 0xE0: return t + ret_cc<4>(cpu, bus);
    case 0xE1: pop_rp<2, X>(cpu, bus); break;
    case 0xE2: jp_cc<4>(cpu, bus); break;
    case 0xE3: ex_sp_xy<X>(cpu, bus); break;
    case 0xE4: return t + call_cc<4>(cpu, bus);
    case 0xE5: push_rp<2, X>(cpu, bus); break;
    case 0xE6: alu_n<4>(cpu, bus); break;
    case 0xE7: rst<4>(cpu, bus); break;
    case 0xE8: return t + ret_cc<5>(cpu, bus);
    case 0xE9: jp_xy<X>(r); break;
    case 0xEA: jp_cc<5>(cpu, bus); break;
    case 0xEB: ex_de_hl(r); break;
    case 0xEC: return t + call_cc<5>(cpu, bus);
    case 0xED: return prefixed_from_page<X>(cpu, bus);
    case 0xEE: alu_n<5>(cpu, bus); break;
    case 0xEF: rst<5>(cpu, bus); break;
    case 0xF0: return t + ret_cc<6>(cpu, bus);
    case 0xF1: pop_af(cpu, bus); break;
    case 0xF2: jp_cc<6>(cpu, bus); break;
    case 0xF3: di(cpu); break;
    case 0xF4: return t + call_cc<6>(cpu, bus);
    case 0xF5: push_af(cpu, bus); break;
    case 0xF6: alu_n<6>(cpu, bus); break;
    case 0xF7: rst<6>(cpu, bus); break;
    case 0xF8: return t + ret_cc<7>(cpu, bus);
    case 0xF9: ld_sp_xy<X>(r); break;
    case 0xFA: jp_cc<7>(cpu, bus); break;
    case 0xFB: ei(cpu); break;
    case 0xFC: return t + call_cc<7>(cpu, bus);
    case 0xFD: return prefixed_from_page<X>(cpu, bus);
    case 0xFE: alu_n<7>(cpu, bus); break;
    case 0xFF: rst<7>(cpu, bus); break;
  }
  return t;
}

template <Bus B>
inline uint32_t execute_cb(Z80Cpu& cpu, B& bus, uint8_t op) {
  switch (op >> 6) {
    case 0: rotate_shift(cpu, bus, op); break;
    case 1: test_bit(cpu, bus, op); break;
    case 2: reset_bit(cpu, bus, op); break;
    default: set_bit(cpu, bus, op); break;
  }
  cpu.main.pc = static_cast<uint16_t>(cpu.main.pc + 2);
  return tstates_cb[op];
}

template <Bus B>
inline uint32_t execute_ed(Z80Cpu& cpu, B& bus, uint8_t op) {
  switch (op) {
    case 0x40: in_r_c<0>(cpu, bus); break;
    case 0x41: out_c_r<0>(cpu, bus); break;
    case 0x42: sbc_hl_rp<0>(cpu); break;
    case 0x43: ld_nn_rp<0>(cpu, bus); break;
    case 0x44: neg(cpu); break;
    case 0x45: retn(cpu, bus); break;
    case 0x46: im<0>(cpu); break;
    case 0x47: ld_i_a(cpu); break;
    case 0x48: in_r_c<1>(cpu, bus); break;
    case 0x49: out_c_r<1>(cpu, bus); break;
    case 0x4A: adc_hl_rp<0>(cpu); break;
    case 0x4B: ld_rp_nn_indirect<0>(cpu, bus); break;
    case 0x4C: neg(cpu); break;
    case 0x4D: retn(cpu, bus); break;
    case 0x4E: im<0>(cpu); break;
    case 0x4F: ld_r_a(cpu); break;
    case 0x50: in_r_c<2>(cpu, bus); break;
    case 0x51: out_c_r<2>(cpu, bus); break;
    case 0x52: sbc_hl_rp<1>(cpu); break;
    case 0x53: ld_nn_rp<1>(cpu, bus); break;
    case 0x54: neg(cpu); break;
    case 0x55: retn(cpu, bus); break;
    case 0x56: im<1>(cpu); break;
    case 0x57: ld_a_i(cpu); break;
    case 0x58: in_r_c<3>(cpu, bus); break;
    case 0x59: out_c_r<3>(cpu, bus); break;
    case 0x5A: adc_hl_rp<1>(cpu); break;
    case 0x5B: ld_rp_nn_indirect<1>(cpu, bus); break;
    case 0x5C: neg(cpu); break;
    case 0x5D: retn(cpu, bus); break;
    case 0x5E: im<2>(cpu); break;
    case 0x5F: ld_a_r(cpu); break;
    case 0x60: in_r_c<4>(cpu, bus); break;
    case 0x61: out_c_r<4>(cpu, bus); break;
    case 0x62: sbc_hl_rp<2>(cpu); break;
    case 0x63: ld_nn_rp<2>(cpu, bus); break;
    case 0x64: neg(cpu); break;
    case 0x65: retn(cpu, bus); break;
    case 0x66: im<0>(cpu); break;
    case 0x67: rrd(cpu, bus); break;
    case 0x68: in_r_c<5>(cpu, bus); break;
    case 0x69: out_c_r<5>(cpu, bus); break;
    case 0x6A: adc_hl_rp<2>(cpu); break;
    case 0x6B: ld_rp_nn_indirect<2>(cpu, bus); break;
    case 0x6C: neg(cpu); break;
    case 0x6D: retn(cpu, bus); break;
    case 0x6E: im<0>(cpu); break;
    case 0x6F: rld(cpu, bus); break;
    case 0x70: in_r_c<6>(cpu, bus); break;
    case 0x71: out_c_r<6>(cpu, bus); break;
    case 0x72: sbc_hl_rp<3>(cpu); break;
    case 0x73: ld_nn_rp<3>(cpu, bus); break;
    case 0x74: neg(cpu); break;
    case 0x75: retn(cpu, bus); break;
    case 0x76: im<1>(cpu); break;
    case 0x77: ed_nop(cpu); break;
    case 0x78: in_r_c<7>(cpu, bus); break;
    case 0x79: out_c_r<7>(cpu, bus); break;
    case 0x7A: adc_hl_rp<3>(cpu); break;
    case 0x7B: ld_rp_nn_indirect<3>(cpu, bus); break;
    case 0x7C: neg(cpu); break;
    case 0x7D: retn(cpu, bus); break;
    case 0x7E: im<2>(cpu); break;
    case 0x7F: ed_nop(cpu); break;
    case 0xA0: return ldi(cpu, bus);
    case 0xA1: return cpi(cpu, bus);
    case 0xA2: return ini(cpu, bus);
    case 0xA3: return outi(cpu, bus);
    case 0xA8: return ldd(cpu, bus);
    case 0xA9: return cpd(cpu, bus);
    case 0xAA: return ind(cpu, bus);
    case 0xAB: return outd(cpu, bus);
    case 0xB0: return ldir(cpu, bus);
    case 0xB1: return cpir(cpu, bus);
    case 0xB2: return inir(cpu, bus);
    case 0xB3: return otir(cpu, bus);
    case 0xB8: return lddr(cpu, bus);
    case 0xB9: return cpdr(cpu, bus);
    case 0xBA: return indr(cpu, bus);
    case 0xBB: return otdr(cpu, bus);
    default: ed_nop(cpu); return 8;
  }
  return tstates_ed[op];
}

template <IndexMode X, Bus B>
inline uint32_t execute_indexed(Z80Cpu& cpu, B& bus, uint8_t op) {
  RegisterSet& r = cpu.main;
  if (!has_index_form[op]) {
    r.pc = static_cast<uint16_t>(r.pc + 1);
    return 4;
  }
  advance_r(r);
  if (op == 0xCB) return execute_index_bit_op(cpu, bus);
  return execute_page<X>(cpu, bus, op, 0);
}

}  // namespace z80

// One unprefixed instruction; PC on the opcode. Keeps q for SCF/CCF, then
// clears it as every step does before its instruction runs.
template <Bus B>
inline uint32_t execute_unprefixed(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  if (z80::is_prefix(opcode)) return tstates_main[opcode] + z80::prefix_in_base(cpu);
  const uint8_t previous_q = cpu.q;
  cpu.q = 0;
  return z80::execute_page<IndexMode::hl>(cpu, bus, opcode, previous_q);
}

// One instruction that starts with CB, DD, ED or FD at PC. The prefix's own
// fetch has already advanced R; the byte after it advances R again unless
// the prefix runs on its own.
template <Bus B>
uint32_t execute_prefixed(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  const uint8_t prefix = bus.read_byte(r.pc);
  const uint8_t op = bus.read_byte(static_cast<uint16_t>(r.pc + 1));
  switch (prefix) {
    case 0xCB:
      z80::advance_r(r);
      return z80::execute_cb(cpu, bus, op);
    case 0xED:
      z80::advance_r(r);
      return z80::execute_ed(cpu, bus, op);
    case 0xDD:
      return z80::execute_indexed<IndexMode::ix>(cpu, bus, op);
    case 0xFD:
      return z80::execute_indexed<IndexMode::iy>(cpu, bus, op);
    default:
      record_unknown_opcode(cpu);
      r.pc = static_cast<uint16_t>(r.pc + 1);
      return 4;
  }
}

namespace z80 {

// Runs an opcode that was fetched from memory or supplied by an interrupt
// acknowledge (R advanced here for its fetch). The q left by the previous
// step goes to SCF/CCF; the step itself starts from q = 0.
template <Bus B>
[[gnu::always_inline]] inline uint32_t execute_opcode(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  advance_r(cpu.main);
  const uint8_t previous_q = cpu.q;
  cpu.q = 0;
  return execute_page<IndexMode::hl>(cpu, bus, opcode, previous_q);
}

// execute_opcode for the interrupt acknowledge: one shared copy of the page
// rather than another inlined one.
template <Bus B>
[[gnu::noinline]] uint32_t execute_acknowledged_opcode(Z80Cpu& cpu, B& bus, uint8_t opcode) {
  return execute_opcode(cpu, bus, opcode);
}

template <Bus B>
inline uint32_t accept_nmi(Z80Cpu& cpu, B& bus, uint16_t return_address) {
  RegisterSet& r = cpu.main;
  cpu.q = 0;
  advance_r(r);
  cpu.iff2 = cpu.iff1;
  cpu.iff1 = false;
  r.sp = static_cast<uint16_t>(r.sp - 2);
  bus.write_byte(r.sp, static_cast<uint8_t>(return_address));
  bus.write_byte(static_cast<uint16_t>(r.sp + 1), static_cast<uint8_t>(return_address >> 8));
  r.pc = r.wz = 0x0066;
  cpu.nmi_pending = false;
  return 11;
}

// Modes 0 and 1 run the opcode on the data bus (RST 38h in mode 1) with two
// extra T-states for the acknowledge cycle; mode 2 calls through the vector
// table at (I << 8) | data bus.
template <Bus B>
inline uint32_t accept_interrupt(Z80Cpu& cpu, B& bus) {
  RegisterSet& r = cpu.main;
  cpu.iff1 = false;
  cpu.iff2 = false;
  if (cpu.interrupt_mode == 2) {
    cpu.q = 0;
    advance_r(r);
    r.sp = static_cast<uint16_t>(r.sp - 2);
    bus.write_byte(r.sp, static_cast<uint8_t>(r.pc));
    bus.write_byte(static_cast<uint16_t>(r.sp + 1), static_cast<uint8_t>(r.pc >> 8));
    const auto vector = static_cast<uint16_t>((r.i << 8) | cpu.data_bus);
    r.pc = r.wz = static_cast<uint16_t>(bus.read_byte(vector) |
                                        (bus.read_byte(static_cast<uint16_t>(vector + 1)) << 8));
    cpu.int_pending = 0;
    return 19;
  }
  uint8_t opcode = cpu.data_bus;
  if (cpu.interrupt_mode == 1) {
    cpu.data_bus = 0xFF;
    opcode = 0xFF;
  }
  cpu.int_acknowledged = true;
  uint32_t t = execute_acknowledged_opcode(cpu, bus, opcode);
  cpu.int_pending = 0;
  t += 2;
  if (cpu.ei_delay != 0) --cpu.ei_delay;
  return t;
}

// Everything but a plain fetch: HALT idling, NMI, maskable interrupt.
template <Bus B>
inline uint32_t run_special_step(Z80Cpu& cpu, B& bus, bool open) {
  RegisterSet& r = cpu.main;
  if (cpu.halted) {
    if (cpu.nmi_pending) {
      cpu.halted = false;
      return accept_nmi(cpu, bus, static_cast<uint16_t>(r.pc + 1));
    }
    if (open && cpu.int_pending) {
      cpu.halted = false;
      r.pc = static_cast<uint16_t>(r.pc + 1);
      return accept_interrupt(cpu, bus);
    }
    cpu.q = 0;
    advance_r(r);
    return 4;
  }
  if (cpu.nmi_pending) return accept_nmi(cpu, bus, r.pc);
  return accept_interrupt(cpu, bus);
}

template <Bus B>
[[gnu::noinline]] uint32_t run_special_step_out_of_line(Z80Cpu& cpu, B& bus, bool open) {
  return run_special_step(cpu, bus, open);
}

}  // namespace z80

// One step: one instruction, one idle cycle in HALT, or one interrupt
// acceptance. Returns its T-states.
template <Bus B>
[[gnu::always_inline]] inline uint32_t run_instruction(Z80Cpu& cpu, B& bus) {
  // One test for the rare cases: a pending request or HALT. A request that
  // cannot be taken yet (interrupts closed) falls through to a plain fetch.
  if ((cpu.int_pending | cpu.halted | cpu.nmi_pending) != 0) [[unlikely]] {
    const bool open = cpu.iff1 && cpu.ei_delay == 0;
    if (cpu.halted || cpu.nmi_pending || (open && cpu.int_pending)) return z80::run_special_step_out_of_line(cpu, bus, open);
  }
  cpu.int_acknowledged = false;
  const uint8_t opcode = bus.read_byte(cpu.main.pc);
  const uint32_t t = z80::execute_opcode(cpu, bus, opcode);
  if (cpu.ei_delay != 0) --cpu.ei_delay;
  return t;
}

}  // namespace corvina
