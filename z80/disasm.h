// The Z80 disassembler: one instruction at an address becomes one line of
// text, the instruction's bytes in hexadecimal padded to a fixed column, then
// its mnemonic in upper case with "$"-marked hexadecimal operands:
//
//   "DD21 34 12    LD IX,$1234"
//
// It decodes every opcode the executors run, the undocumented ones included:
// the index halves IXh/IXl/IYh/IYl, SLL, the DD CB / FD CB forms that also
// load a register ("LD B,RLC (IX+$05)"), IN (C), OUT (C),0 and the ED mirrors
// (NEG, RETN and IM under their other encodings). Undefined ED opcodes show as
// a two-byte NOP, which is what the CPU does with them.
//
// Memory is read only through read_byte, which has no side effect on any Bus,
// so the debugger, the trace and the single step may disassemble at any time.
// The decoder itself is compiled once, against DisasmBus, a two-word view of
// any ReadableBus; the templates below only wrap the caller's bus in it.
//
// Prefix runs: DD and FD may repeat (the last one decides the index
// register). A run so long that the instruction after it might not fit the
// 255 bytes a line's length can count is shown as its first prefix alone, a
// one-byte NOP, which is also how the CPU steps over a prefix followed by
// another prefix.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "z80/bus.h"
#include "z80/index_mode.h"

namespace corvina {

struct DisasmLine {
  std::string text;    // byte column padded to 14 characters, then the mnemonic
  uint8_t length = 0;  // bytes of the instruction, prefixes included
};

// Which index register a DD (IX) or FD (IY) prefix put in place of HL.

// A read-only, non-owning view of a bus: just its read_byte. Copy it freely;
// the bus it refers to must outlive it.
class DisasmBus {
 public:
  // Not for DisasmBus itself: copying one must copy the view, not wrap it.
  template <ReadableBus B>
    requires(!std::same_as<std::remove_cv_t<B>, DisasmBus>)
  explicit DisasmBus(B& bus)
      : bus_(const_cast<void*>(static_cast<const void*>(&bus))), read_(&read_from<B>) {}

  uint8_t read_byte(uint16_t address) const { return read_(bus_, address); }

 private:
  // B may be const-qualified; the cast restores exactly the type the caller
  // handed in, so a const bus is never read through a non-const pointer.
  template <class B>
  static uint8_t read_from(void* bus, uint16_t address) {
    return static_cast<uint8_t>(static_cast<B*>(bus)->read_byte(address));
  }

  void* bus_;
  uint8_t (*read_)(void*, uint16_t);
};

// The decoder's reading state: bytes are read at address + offset (wrapping at
// 16 bits), and each read moves offset on. The final offset is the length.
struct DisasmCursor {
  DisasmBus bus;
  uint16_t address = 0;
  uint8_t offset = 0;
};

// The instruction at `address`, read through the bus.
DisasmLine disassemble(DisasmBus bus, uint16_t address);

template <ReadableBus B>
DisasmLine disassemble(B& bus, uint16_t address) {
  return disassemble(DisasmBus(bus), address);
}

// The same decoder fed from a stored copy of an instruction's first four
// bytes, as if memory at address, address + 1, ... held them followed by
// zeros. The address serves for relative jump targets only.
DisasmLine disassemble_bytes(const std::array<uint8_t, 4>& bytes, uint16_t address);

// The byte at the cursor; moves the cursor on by one.
uint8_t disasm_fetch_byte(DisasmCursor& cursor);

// The little-endian word at the cursor; moves the cursor on by two.
uint16_t disasm_fetch_word(DisasmCursor& cursor);

// "+$05", "-$03", "-$80": the signed index displacement as written in (IX+d).
std::string format_displacement(int8_t displacement);

// The 8-bit register of code 0-7 (B C D E H L (HL) A). Under an index mode,
// codes 4 and 5 are the index register's halves and code 6 the indexed
// operand, whose displacement byte is read from the cursor here.
std::string register_operand_text(uint8_t code, IndexMode mode, DisasmCursor& cursor);

// names[code], except that code 2 (the HL slot) names the index register
// under an index mode.
std::string register_pair_name(uint8_t code, IndexMode mode,
                               const std::array<std::string_view, 4>& names);

// The instruction after a CB byte (the cursor is past the CB): rotations,
// shifts, BIT, RES and SET. Under an index mode the displacement comes before
// the operation byte.
std::string decode_index_prefixed(DisasmCursor& cursor, IndexMode mode);

}  // namespace corvina
