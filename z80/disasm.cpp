/*
 * Turns the one Z80 instruction at an address into a line of text. decode_instruction consumes any
 * DD/FD prefixes, splits the opcode into its fields and dispatches on x; decode_ed and
 * decode_index_prefixed handle the ED and CB pages. Every read goes through one DisasmCursor whose
 * offset grows with each fetch, so each decoder must fetch operands in memory order, and the final
 * offset is the instruction's length. disassemble then reads those bytes again through the bus for
 * the padded byte column. disassemble_bytes runs the same path over a four-byte StoredBytes copy.
 */
#include "z80/disasm.h"

#include "base/text_format.h"

namespace corvina {
namespace {

// Operand tables, indexed by the opcode fields x (bits 7-6), y (5-3), z (2-0),
// p (y >> 1) and q (y & 1), after the usual Z80 decoding scheme.
constexpr std::array<std::string_view, 8> kRegisters = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
// Indexed by p for LD rp,nn, INC/DEC rp, ADD HL,rp and the ED 16-bit forms, where slot 3 is SP.
constexpr std::array<std::string_view, 4> kPairs = {"BC", "DE", "HL", "SP"};
// PUSH and POP use AF where the other pair instructions use SP.
constexpr std::array<std::string_view, 4> kPairsWithAf = {"BC", "DE", "HL", "AF"};
constexpr std::array<std::string_view, 8> kConditions = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
// Each entry carries its own separator ("ADD A," or "AND "), so the operand is appended with no
// space added.
constexpr std::array<std::string_view, 8> kAluOperations = {"ADD A,", "ADC A,", "SUB A,", "SBC A,",
                                                            "AND ",   "XOR ",   "OR ",    "CP "};
constexpr std::array<std::string_view, 8> kRotations = {"RLC", "RRC", "RL",  "RR",
                                                        "SLA", "SRA", "SLL", "SRL"};
constexpr std::array<std::string_view, 8> kAccumulatorOps = {"RLCA", "RRCA", "RLA", "RRA",
                                                             "DAA",  "CPL",  "SCF", "CCF"};
// Indexed by y, so the two IM encodings per mode print the same number.
constexpr std::array<std::string_view, 8> kInterruptModes = {"0", "0", "1", "2", "0", "0", "1", "2"};
constexpr std::array<std::string_view, 8> kEdRegisterMoves = {"LD I,A", "LD R,A", "LD A,I", "LD A,R",
                                                              "RRD",    "RLD",    "NOP",    "NOP"};
// Block instructions by y - 4 (rows) and z (columns).
constexpr std::array<std::array<std::string_view, 4>, 4> kBlockOps = {{
    {"LDI", "CPI", "INI", "OUTI"},
    {"LDD", "CPD", "IND", "OUTD"},
    {"LDIR", "CPIR", "INIR", "OTIR"},
    {"LDDR", "CPDR", "INDR", "OTDR"},
}};

// The byte column is padded to at least this width; a longer column is not cut.
constexpr int kByteColumnWidth = 14;

// After its DD/FD prefixes an instruction has at most four more bytes (ED 43
// nn nn); a run of more prefixes than leaves room for them could give a
// length past 255.
constexpr int kLongestBodyBytes = 4;
// 251: with offset 251 after the last prefix, a four-byte body ends at offset 255, which still
// fits the uint8_t length.
constexpr int kMaxPrefixes = 255 - kLongestBodyBytes;

struct Opcode {
  uint8_t x, y, z, p, q;
};

// Example: 0x76 is 01 110 110, giving x=1, y=6, z=6 (HALT), p=3, q=0.
Opcode split_opcode(uint8_t op) {
  const auto y = static_cast<uint8_t>((op >> 3) & 7);
  return {static_cast<uint8_t>(op >> 6), y, static_cast<uint8_t>(op & 7), static_cast<uint8_t>(y >> 1),
          static_cast<uint8_t>(y & 1)};
}

std::string_view index_register_name(IndexMode mode) {
  switch (mode) {
    case IndexMode::ix: return "IX";
    case IndexMode::iy: return "IY";
    case IndexMode::hl: break;
  }
  return "HL";
}

// The mask keeps any code inside the eight-entry table.
std::string plain_register(uint8_t code) { return std::string(kRegisters[code & 7]); }

// DJNZ and JR: the target is relative to the address after the displacement
// byte, which is the instruction's end (prefixes included).
std::string relative_target(DisasmCursor& cursor) {
  const auto displacement = static_cast<int8_t>(disasm_fetch_byte(cursor));
  // Example: 18 FE at $8000 leaves offset 2, so $8000 + 2 - 2 = $8000, a jump to itself; the
  // uint16_t cast wraps targets past $FFFF or below 0.
  const auto target = static_cast<uint16_t>(cursor.address + cursor.offset + displacement);
  return format("${:04X}", target);
}

std::string hex_byte_operand(DisasmCursor& cursor) { return format("${:02X}", disasm_fetch_byte(cursor)); }
std::string hex_word_operand(DisasmCursor& cursor) { return format("${:04X}", disasm_fetch_word(cursor)); }

// The index mode is not passed in, so a DD or FD before ED has no effect on the text. Any second
// byte outside the x=1 group and the block table is shown as NOP, still two bytes long because it
// was fetched.
std::string decode_ed(DisasmCursor& cursor) {
  const Opcode op = split_opcode(disasm_fetch_byte(cursor));
  if (op.x == 1) {
    switch (op.z) {
      case 0: return op.y == 6 ? "IN (C)" : format("IN {},(C)", kRegisters[op.y]);
      case 1: return op.y == 6 ? "OUT (C),0" : format("OUT (C),{}", kRegisters[op.y]);
      case 2: return format("{} HL,{}", op.q == 0 ? "SBC" : "ADC", kPairs[op.p]);
      case 3: {
        const std::string address = hex_word_operand(cursor);
        return op.q == 0 ? format("LD ({}),{}", address, kPairs[op.p])
                         : format("LD {},({})", kPairs[op.p], address);
      }
      case 4: return "NEG";
      case 5: return op.y == 1 ? "RETI" : "RETN";
      case 6: return format("IM {}", kInterruptModes[op.y]);
      case 7: return std::string(kEdRegisterMoves[op.y]);
    }
  }
  // Example: ED B0 has x=2, y=6, z=0, giving kBlockOps[2][0], LDIR.
  if (op.x == 2 && op.z <= 3 && op.y >= 4) return std::string(kBlockOps[op.y - 4][op.z]);
  return "NOP";
}

std::string decode_x0(DisasmCursor& cursor, const Opcode& op, IndexMode mode) {
  switch (op.z) {
    case 0:
      switch (op.y) {
        case 0: return "NOP";
        case 1: return "EX AF,AF'";
        case 2: return "DJNZ " + relative_target(cursor);
        case 3: return "JR " + relative_target(cursor);
        default: {
          // Fetched before the call to format, whose argument evaluation order is unspecified; y
          // 4-7 maps to NZ, Z, NC, C.
          const std::string target = relative_target(cursor);
          return format("JR {},{}", kConditions[op.y - 4], target);
        }
      }
    case 1:
      if (op.q == 0) {
        const std::string value = hex_word_operand(cursor);
        return format("LD {},{}", register_pair_name(op.p, mode, kPairs), value);
      }
      // Under IX, p=2 names the index register on both sides: DD 29 is ADD IX,IX.
      return format("ADD {},{}", index_register_name(mode), register_pair_name(op.p, mode, kPairs));
    case 2: {
      static constexpr std::array<std::string_view, 2> kIndirectStores = {"LD (BC),A", "LD (DE),A"};
      static constexpr std::array<std::string_view, 2> kIndirectLoads = {"LD A,(BC)", "LD A,(DE)"};
      // p 0 and 1 address memory through BC or DE and read no operand bytes.
      if (op.p < 2) return std::string(op.q == 0 ? kIndirectStores[op.p] : kIndirectLoads[op.p]);
      const std::string address = hex_word_operand(cursor);
      // p=3 is LD (nn),A or LD A,(nn).
      const std::string_view pair = op.p == 2 ? index_register_name(mode) : "A";
      return op.q == 0 ? format("LD ({}),{}", address, pair) : format("LD {},({})", pair, address);
    }
    case 3:
      return format("{} {}", op.q == 0 ? "INC" : "DEC", register_pair_name(op.p, mode, kPairs));
    case 4: return "INC " + register_operand_text(op.y, mode, cursor);
    case 5: return "DEC " + register_operand_text(op.y, mode, cursor);
    case 6: {
      // DD 36 d n: the displacement comes before the immediate.
      const std::string target = register_operand_text(op.y, mode, cursor);
      const std::string value = hex_byte_operand(cursor);
      return format("LD {},{}", target, value);
    }
    // z=7: one-byte accumulator and flag operations, for which a prefix changes nothing in the
    // text.
    default: return std::string(kAccumulatorOps[op.y]);
  }
}

std::string decode_x1(DisasmCursor& cursor, const Opcode& op, IndexMode mode) {
  // Tested first because y=z=6 would otherwise read as LD (HL),(HL).
  if (op.y == 6 && op.z == 6) return "HALT";
  // With an indexed operand on one side, the other keeps its plain name:
  // DD 74 d is LD (IX+d),H, not LD (IX+d),IXh.
  if (op.y == 6) {
    const std::string target = register_operand_text(6, mode, cursor);
    return format("LD {},{}", target, plain_register(op.z));
  }
  if (op.z == 6) return format("LD {},{}", plain_register(op.y), register_operand_text(6, mode, cursor));
  // Neither code is 6 here, so under an index mode both H and L turn into halves: DD 64 is LD
  // IXh,IXh.
  const std::string target = register_operand_text(op.y, mode, cursor);
  return format("LD {},{}", target, register_operand_text(op.z, mode, cursor));
}

std::string decode_x3(DisasmCursor& cursor, const Opcode& op, IndexMode mode) {
  switch (op.z) {
    case 0: return format("RET {}", kConditions[op.y]);
    case 1:
      if (op.q == 0) return format("POP {}", register_pair_name(op.p, mode, kPairsWithAf));
      switch (op.p) {
        case 0: return "RET";
        case 1: return "EXX";
        case 2: return format("JP ({})", index_register_name(mode));
        // p=3 is LD SP,HL, or LD SP,IX/IY under a prefix.
        default: return format("LD SP,{}", index_register_name(mode));
      }
    case 2: {
      const std::string target = hex_word_operand(cursor);
      return format("JP {},{}", kConditions[op.y], target);
    }
    case 3:
      switch (op.y) {
        case 0: return "JP " + hex_word_operand(cursor);
        // The index mode is passed on so that DD CB reads its displacement before the operation
        // byte.
        case 1: return decode_index_prefixed(cursor, mode);
        case 2: return format("OUT ({}),A", hex_byte_operand(cursor));
        case 3: return format("IN A,({})", hex_byte_operand(cursor));
        case 4: return format("EX (SP),{}", index_register_name(mode));
        case 5: return "EX DE,HL";
        case 6: return "DI";
        default: return "EI";
      }
    case 4: {
      const std::string target = hex_word_operand(cursor);
      return format("CALL {},{}", kConditions[op.y], target);
    }
    case 5:
      if (op.q == 0) return format("PUSH {}", register_pair_name(op.p, mode, kPairsWithAf));
      // p = 1 and 3 are the DD and FD prefixes, consumed before the opcode.
      return op.p == 2 ? decode_ed(cursor) : "CALL " + hex_word_operand(cursor);
    case 6: return format("{}{}", kAluOperations[op.y], hex_byte_operand(cursor));
    // Example: y=7 gives RST $38.
    default: return format("RST ${:02X}", op.y * 8);
  }
}

// The mnemonic of the instruction at the cursor, which is left past its end.
std::string decode_instruction(DisasmCursor& cursor) {
  IndexMode mode = IndexMode::hl;
  uint8_t opcode = disasm_fetch_byte(cursor);
  // Each further prefix replaces the mode, so FD DD 21 decodes as LD IX,nn.
  while (opcode == 0xDD || opcode == 0xFD) {
    // offset counts every byte fetched so far, all prefixes here; past the limit the line is cut
    // back to its first byte.
    if (cursor.offset > kMaxPrefixes) {
      cursor.offset = 1;
      return "NOP";
    }
    mode = opcode == 0xDD ? IndexMode::ix : IndexMode::iy;
    opcode = disasm_fetch_byte(cursor);
  }
  const Opcode op = split_opcode(opcode);
  switch (op.x) {
    case 0: return decode_x0(cursor, op, mode);
    case 1: return decode_x1(cursor, op, mode);
    // x=2 is the ALU on a register; z=6 may fetch a displacement.
    case 2: return format("{}{}", kAluOperations[op.y], register_operand_text(op.z, mode, cursor));
    default: return decode_x3(cursor, op, mode);
  }
}

bool is_prefix(uint8_t byte) { return byte == 0xCB || byte == 0xDD || byte == 0xED || byte == 0xFD; }

// The instruction's bytes, read again through the bus. A prefix is joined to
// the byte after it (DD21 34 12, ED44, CB11, FDDD 21 34 12), and an index
// prefix followed by CB also to the displacement (DDCB05 06), so that the
// column shows the opcode as one group.
std::string byte_column(const DisasmBus& bus, uint16_t address, uint8_t length) {
  std::string column;
  // At most three characters per byte: a space and two hex digits.
  column.reserve(static_cast<size_t>(length) * 3);
  uint8_t first = 0;
  uint8_t second = 0;
  // The first byte is always joined, so the column never starts with a space.
  for (int i = 0; i < length; ++i) {
    const uint8_t byte = bus.read_byte(static_cast<uint16_t>(address + i));
    if (i == 0) first = byte;
    if (i == 1) second = byte;
    const bool joined = i == 0 || (i == 1 && is_prefix(first)) ||
                        (i == 2 && (first == 0xDD || first == 0xFD) && second == 0xCB);
    if (!joined) column += ' ';
    column += format("{:02X}", byte);
  }
  return column;
}

// A stored copy of an instruction's first bytes, read as memory from `base`
// on: zeros after the fourth byte.
struct StoredBytes {
  std::array<uint8_t, 4> bytes;
  uint16_t base;

  uint8_t read_byte(uint16_t address) const {
    // The unsigned 16-bit difference makes any address below base wrap to a large offset, which
    // also reads as zero.
    const auto offset = static_cast<uint16_t>(address - base);
    return offset < bytes.size() ? bytes[offset] : 0;
  }
};

}  // namespace

uint8_t disasm_fetch_byte(DisasmCursor& cursor) {
  // The sum is cast to 16 bits, so an instruction that runs past $FFFF continues from $0000.
  const uint8_t byte = cursor.bus.read_byte(static_cast<uint16_t>(cursor.address + cursor.offset));
  ++cursor.offset;
  return byte;
}

uint16_t disasm_fetch_word(DisasmCursor& cursor) {
  const uint8_t low = disasm_fetch_byte(cursor);
  const uint8_t high = disasm_fetch_byte(cursor);
  // Little-endian: the first byte fetched is the low one.
  return static_cast<uint16_t>(low | (high << 8));
}

std::string format_displacement(int8_t displacement) {
  // Negated as int so that -128 prints as -$80 rather than overflowing int8_t.
  if (displacement < 0) return format("-${:02X}", -static_cast<int>(displacement));
  return format("+${:02X}", static_cast<int>(displacement));
}

std::string register_operand_text(uint8_t code, IndexMode mode, DisasmCursor& cursor) {
  // Without a prefix, code 6 is the plain "(HL)" and nothing is fetched.
  if (mode != IndexMode::hl) {
    const std::string_view index = index_register_name(mode);
    switch (code) {
      case 4: return format("{}h", index);
      case 5: return format("{}l", index);
      case 6: {
        const auto displacement = static_cast<int8_t>(disasm_fetch_byte(cursor));
        return format("({}{})", index, format_displacement(displacement));
      }
      default: break;
    }
  }
  return plain_register(code);
}

std::string register_pair_name(uint8_t code, IndexMode mode, const std::array<std::string_view, 4>& names) {
  // Only the HL slot changes; SP and AF in slot 3 stay as named.
  if (code == 2 && mode != IndexMode::hl) return std::string(index_register_name(mode));
  return std::string(names[code & 3]);
}

std::string decode_index_prefixed(DisasmCursor& cursor, IndexMode mode) {
  std::string operand;
  // DD CB d op: the displacement precedes the operation byte and is fetched first.
  if (mode != IndexMode::hl) operand = register_operand_text(6, mode, cursor);
  const Opcode op = split_opcode(disasm_fetch_byte(cursor));
  // Without a prefix the operand comes from z, so CB 06 names (HL).
  if (mode == IndexMode::hl) operand = plain_register(op.z);

  std::string text;
  switch (op.x) {
    case 0: text = format("{} {}", kRotations[op.y], operand); break;
    case 1: return format("BIT {},{}", op.y, operand);  // BIT only tests: no copy form
    case 2: text = format("RES {},{}", op.y, operand); break;
    default: text = format("SET {},{}", op.y, operand); break;
  }
  // DD CB d op with z != 6 also stores the result in register z.
  if (mode != IndexMode::hl && op.z != 6) return format("LD {},{}", plain_register(op.z), text);
  return text;
}

DisasmLine disassemble(DisasmBus bus, uint16_t address) {
  // offset starts at 0, so after decoding it equals the number of bytes read.
  DisasmCursor cursor{bus, address, 0};
  const std::string mnemonic = decode_instruction(cursor);
  DisasmLine line;
  // The length comes from the decode pass; byte_column reads those bytes again rather than keeping
  // them.
  line.length = cursor.offset;
  // Nested width argument: the column is left-aligned in kByteColumnWidth characters, then the
  // mnemonic follows.
  line.text = format("{:<{}}{}", byte_column(bus, address, line.length), kByteColumnWidth, mnemonic);
  return line;
}

DisasmLine disassemble_bytes(const std::array<uint8_t, 4>& bytes, uint16_t address) {
  // The view refers to this local, which lives until disassemble returns; the returned line keeps
  // no reference to it.
  const StoredBytes stored{bytes, address};
  return disassemble(DisasmBus(stored), address);
}

}  // namespace corvina
