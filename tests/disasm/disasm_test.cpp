/*
 * Tests for the Z80 disassembler's line text: a byte column padded with blanks to 14 characters,
 * then the mnemonic, plus the instruction's length in bytes. The cases feed it through FlatBus
 * memory, through disassemble_bytes on a four-byte copy, and through a bus that records every
 * read, and they call the helpers directly with a DisasmCursor holding a bus, a start address and
 * an offset. The sweeps take every encoding from all_encodings with operands 0x85 and 0x12, so
 * negative displacements and backward jumps are covered. The prefix-run tests pin down where a
 * long chain of DD/FD bytes stops being decoded.
 */
#include "z80/disasm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/encodings.h"
#include "support/flat_bus.h"

namespace corvina {
namespace {

// Builds the expected text: a column shorter than 14 characters is padded with blanks to 14, and a
// longer one is used as it is. "FDDD 21 34 12" has 13 characters, so one blank follows it.
std::string padded_line(const std::string& column, const std::string& mnemonic) {
  std::string text = column;
  if (text.size() < 14) text.resize(14, ' ');
  return text + mnemonic;
}

// One expected line: bytes loaded at address, and the column, mnemonic and length the disassembler
// must produce.
struct LineCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint16_t address;
  const char* column;
  const char* mnemonic;
  int length;
  bool stored = false;  // through disassemble_bytes instead of memory
};

// The documented lines of the disassembler, byte column and mnemonic each
// given exactly. Where the column looks irregular (DDCB05 06, FDDD 21 34 12)
// it is the documented one.
const std::vector<LineCase> kDocumentedLines = {
    {"nop", {0x00}, 0x0000, "00", "NOP", 1},
    {"ld hl,nn", {0x21, 0x34, 0x12}, 0x0000, "21 34 12", "LD HL,$1234", 3},
    {"ld ix,nn", {0xDD, 0x21, 0x34, 0x12}, 0x0000, "DD21 34 12", "LD IX,$1234", 4},
    {"ld a,n", {0x3E, 0x05}, 0x0000, "3E 05", "LD A,$05", 2},
    {"jp nn", {0xC3, 0x00, 0x40}, 0x0000, "C3 00 40", "JP $4000", 3},
    {"cb column", {0xCB, 0x11}, 0x0000, "CB11", "RL C", 2},
    {"jr to itself", {0x18, 0xFE}, 0x4000, "18 FE", "JR $4000", 2},
    {"djnz backwards", {0x10, 0x80}, 0x4000, "10 80", "DJNZ $3F82", 2},
    {"ld (ix+d),n reads d before n", {0xDD, 0x36, 0x05, 0x20}, 0x0000, "DD36 05 20", "LD (IX+$05),$20", 4},
    {"negative displacement", {0xFD, 0x46, 0xFD}, 0x0000, "FD46 FD", "LD B,(IY-$03)", 3},
    {"indexed destination keeps H", {0xDD, 0x74, 0x05}, 0x0000, "DD74 05", "LD (IX+$05),H", 3},
    {"index halves", {0xDD, 0x65}, 0x0000, "DD65", "LD IXh,IXl", 2},
    {"ddcb rotation", {0xDD, 0xCB, 0x05, 0x06}, 0x0000, "DDCB05 06", "RLC (IX+$05)", 4},
    {"ddcb copy form", {0xDD, 0xCB, 0x05, 0x00}, 0x0000, "DDCB05 00", "LD B,RLC (IX+$05)", 4},
    {"ddcb bit has no copy form", {0xDD, 0xCB, 0x05, 0x46}, 0x0000, "DDCB05 46", "BIT 0,(IX+$05)", 4},
    {"fdcb bit", {0xFD, 0xCB, 0xFE, 0x46}, 0x0000, "FDCBFE 46", "BIT 0,(IY-$02)", 4},
    {"fdcb set copy form", {0xFD, 0xCB, 0x10, 0xCF}, 0x0000, "FDCB10 CF", "LD A,SET 1,(IY+$10)", 4},
    {"rlc b", {0xCB, 0x00}, 0x0000, "CB00", "RLC B", 2},
    {"sll (hl)", {0xCB, 0x36}, 0x0000, "CB36", "SLL (HL)", 2},
    {"bit 7,a", {0xCB, 0x7F}, 0x0000, "CB7F", "BIT 7,A", 2},
    {"neg", {0xED, 0x44}, 0x0000, "ED44", "NEG", 2},
    {"neg mirror 4c", {0xED, 0x4C}, 0x0000, "ED4C", "NEG", 2},
    {"neg mirror 7c", {0xED, 0x7C}, 0x0000, "ED7C", "NEG", 2},
    {"im 1 mirror", {0xED, 0x76}, 0x0000, "ED76", "IM 1", 2},
    {"im 0 mirror", {0xED, 0x4E}, 0x0000, "ED4E", "IM 0", 2},
    {"ed 77", {0xED, 0x77}, 0x0000, "ED77", "NOP", 2},
    {"undefined ed", {0xED, 0x00}, 0x0000, "ED00", "NOP", 2},
    {"in (c)", {0xED, 0x70}, 0x0000, "ED70", "IN (C)", 2},
    {"out (c),0", {0xED, 0x71}, 0x0000, "ED71", "OUT (C),0", 2},
    {"last prefix wins", {0xFD, 0xDD, 0x21, 0x34, 0x12}, 0x0000, "FDDD 21 34 12", "LD IX,$1234", 5},
    {"jp (hl)", {0xE9}, 0x0000, "E9", "JP (HL)", 1},
    {"jp (ix)", {0xDD, 0xE9}, 0x0000, "DDE9", "JP (IX)", 2},
    {"ex de,hl has no index form", {0xDD, 0xEB}, 0x0000, "DDEB", "EX DE,HL", 2},
    {"nop has no index form", {0xDD, 0x00}, 0x0000, "DD00", "NOP", 2},
    {"stored bytes", {0xC3, 0x00, 0x40, 0x00}, 0x0000, "C3 00 40", "JP $4000", 3, true},
    {"stored bytes end in zeros", {0xDD, 0xDD, 0x21, 0x34}, 0x0000, "DDDD 21 34 00", "LD IX,$0034", 5, true},
};

// Each case gets a fresh bus or a fresh array, so no bytes are left over from an earlier case.
TEST(Disassembler, DocumentedLines) {
  for (const LineCase& c : kDocumentedLines) {
    SCOPED_TRACE(c.name);
    DisasmLine line;
    if (c.stored) {
      // Slots after the given bytes stay zero; the five-byte "stored bytes end in zeros" case
      // expects a fifth byte of 00 after the four stored ones.
      std::array<uint8_t, 4> stored{};
      std::copy(c.bytes.begin(), c.bytes.end(), stored.begin());
      line = disassemble_bytes(stored, c.address);
    } else {
      test::FlatBus bus;
      bus.load(c.address, c.bytes);
      line = disassemble(bus, c.address);
    }
    EXPECT_EQ(line.text, padded_line(c.column, c.mnemonic));
    EXPECT_EQ(line.length, c.length);
  }
}

// Placing each encoding at 0xFFFE makes it cross the top of memory, so the copy path must wrap its
// addresses exactly as memory reads do.
TEST(Disassembler, StoredBytesMatchMemoryForEveryEncoding) {
  for (const auto& encoding : test::all_encodings(0x85, 0x12)) {
    SCOPED_TRACE(test::hex_bytes(encoding.bytes));
    test::FlatBus bus;
    bus.load(0xFFFE, {encoding.bytes.begin(), encoding.bytes.end()});  // wraps round to 0x0001
    const DisasmLine from_memory = disassemble(bus, 0xFFFE);
    const DisasmLine from_copy = disassemble_bytes(encoding.bytes, 0xFFFE);
    EXPECT_EQ(from_copy.text, from_memory.text);
    EXPECT_EQ(from_copy.length, from_memory.length);
  }
}

// Records every address read, so that the order of operand reads is visible.
struct RecordingBus {
  test::FlatBus memory;
  mutable std::vector<uint16_t> reads;
  uint8_t read_byte(uint16_t address) const {
    reads.push_back(address);
    return memory.read_byte(address);
  }
};

TEST(Disassembler, ReadsEachByteOnceInInstructionOrderThenTheColumn) {
  for (const auto& encoding : test::all_encodings(0x85, 0x12)) {
    SCOPED_TRACE(test::hex_bytes(encoding.bytes));
    RecordingBus bus;
    bus.memory.load(0x8000, {encoding.bytes.begin(), encoding.bytes.end()});
    const DisasmLine line = disassemble(bus, 0x8000);
    // Decoding reads address, address + 1, ... in turn; the byte column then
    // reads the same bytes again.
    std::vector<uint16_t> expected;
    // Two passes of address through address + length - 1: a repeated read, a skipped byte or a
    // read past the instruction makes the lists differ. For a DD CB encoding that is 8000 to 8003
    // twice.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < line.length; ++i) expected.push_back(static_cast<uint16_t>(0x8000 + i));
    }
    EXPECT_EQ(bus.reads, expected);
  }
}

// The three bytes sit at 0xFFFE, 0xFFFF and 0x0000, so the operand word comes partly from the
// bottom of memory.
TEST(Disassembler, InstructionAtTopOfMemoryWrapsToZero) {
  test::FlatBus bus;
  bus.load(0xFFFE, {0x21, 0x34, 0x12});
  const DisasmLine line = disassemble(bus, 0xFFFE);
  EXPECT_EQ(line.text, padded_line("21 34 12", "LD HL,$1234"));
  EXPECT_EQ(line.length, 3);
}

// Targets count from the address after the two-byte jump: 0x0000 + 2 - 128 wraps to 0xFF82, and
// 0xFFF0 + 2 + 127 = 0x10071 wraps to 0x0071.
TEST(Disassembler, RelativeTargetsWrapAtSixteenBits) {
  test::FlatBus bus;
  bus.load(0x0000, {0x18, 0x80});
  EXPECT_EQ(disassemble(bus, 0x0000).text, padded_line("18 80", "JR $FF82"));
  bus.load(0xFFF0, {0x20, 0x7F});
  EXPECT_EQ(disassemble(bus, 0xFFF0).text, padded_line("20 7F", "JR NZ,$0071"));
}

TEST(Disassembler, AConstBusCanBeRead) {
  test::FlatBus memory;
  memory.load(0x0100, {0xED, 0xB0});
  // Passing only a const reference checks that disassemble compiles and reads through a const bus.
  const test::FlatBus& view = memory;
  EXPECT_EQ(disassemble(view, 0x0100).text, padded_line("EDB0", "LDIR"));
}

// With every byte a prefix, no instruction ever follows, so the result must be the first prefix
// alone, one byte long, shown as NOP.
TEST(DisassemblerPrefixRuns, TwoHundredFiftySixIndexPrefixesEndAtOnce) {
  for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
    SCOPED_TRACE(static_cast<int>(prefix));
    test::FlatBus bus;
    bus.memory.fill(prefix);  // every byte of memory, so the run never ends
    const DisasmLine line = disassemble(bus, 0x1234);
    EXPECT_EQ(line.length, 1);
    EXPECT_EQ(line.text, padded_line(prefix == 0xDD ? "DD" : "FD", "NOP"));
  }
}

TEST(DisassemblerPrefixRuns, LongestRunThatFitsIsStillDecoded) {
  // 251 prefixes leave room for the longest tail, ED 43 nn nn or CB d op.
  std::vector<uint8_t> bytes(251, 0xDD);
  // The last prefix before the opcode decides the index register, so the run of DD ends in FD and
  // the expected mnemonics use IY.
  bytes.back() = 0xFD;
  for (uint8_t tail : {uint8_t{0x21}, uint8_t{0xCB}}) {
    SCOPED_TRACE(static_cast<int>(tail));
    std::vector<uint8_t> program = bytes;
    if (tail == 0x21) program.insert(program.end(), {0x21, 0x34, 0x12});
    if (tail == 0xCB) program.insert(program.end(), {0xCB, 0x05, 0x06});
    test::FlatBus bus;
    bus.load(0x4000, program);
    const DisasmLine line = disassemble(bus, 0x4000);
    EXPECT_EQ(line.length, program.size());
    const std::string mnemonic = tail == 0x21 ? "LD IY,$1234" : "RLC (IY+$05)";
    EXPECT_EQ(line.text.substr(line.text.size() - mnemonic.size()), mnemonic);
    // 254 bytes give 508 hex digits and 252 blanks, then the mnemonic with no padding, since the
    // column is far past 14 characters.
    EXPECT_EQ(line.text.size(), 2 * program.size() + (program.size() - 2) + mnemonic.size());
  }
}

TEST(DisassemblerPrefixRuns, OneMorePrefixShowsTheFirstAlone) {
  // 252 prefixes plus the four-byte ED 43 34 12 make 256 bytes, one more than the 251 plus four
  // that still fit, so only the first prefix is shown.
  std::vector<uint8_t> program(252, 0xFD);
  program.insert(program.end(), {0xED, 0x43, 0x34, 0x12});
  test::FlatBus bus;
  bus.load(0x4000, program);
  const DisasmLine line = disassemble(bus, 0x4000);
  EXPECT_EQ(line.length, 1);
  EXPECT_EQ(line.text, padded_line("FD", "NOP"));
}

// The sign comes first, then two hex digits of the magnitude; -128 has magnitude 128 and prints as
// -$80.
TEST(DisassemblerHelpers, FormatDisplacement) {
  const std::vector<std::pair<int8_t, std::string>> cases = {
      {0, "+$00"}, {5, "+$05"}, {127, "+$7F"}, {-3, "-$03"}, {-128, "-$80"},
  };
  for (const auto& [displacement, text] : cases) {
    SCOPED_TRACE(static_cast<int>(displacement));
    EXPECT_EQ(format_displacement(displacement), text);
  }
}

// The byte 0xF6 at 0x2000 is a displacement of -10, shown as -$0A. Only code 6 in IX or IY mode
// reads it and moves the offset to 1; codes 4 and 5 there name the index halves and read nothing.
TEST(DisassemblerHelpers, RegisterOperandReadsTheDisplacementOnlyForTheIndexedOperand) {
  test::FlatBus bus;
  bus.load(0x2000, {0xF6});
  struct Case {
    uint8_t code;
    IndexMode mode;
    const char* text;
    int offset_after;
  };
  const std::vector<Case> cases = {
      {0, IndexMode::hl, "B", 0},   {4, IndexMode::hl, "H", 0},  {6, IndexMode::hl, "(HL)", 0},
      {7, IndexMode::ix, "A", 0},     {4, IndexMode::ix, "IXh", 0},  {5, IndexMode::iy, "IYl", 0},
      {6, IndexMode::ix, "(IX-$0A)", 1}, {6, IndexMode::iy, "(IY-$0A)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new cursor at offset 0 for each case keeps one case's reads from shifting the next.
    DisasmCursor cursor{DisasmBus(bus), 0x2000, 0};
    EXPECT_EQ(register_operand_text(c.code, c.mode, cursor), c.text);
    EXPECT_EQ(cursor.offset, c.offset_after);
  }
}

// Index 2 is the HL slot, the only one that becomes IX or IY; the other indices give the table's
// own name in any mode.
TEST(DisassemblerHelpers, RegisterPairNameReplacesOnlyTheHlSlot) {
  constexpr std::array<std::string_view, 4> kPairs = {"BC", "DE", "HL", "AF"};
  EXPECT_EQ(register_pair_name(2, IndexMode::hl, kPairs), "HL");
  EXPECT_EQ(register_pair_name(2, IndexMode::ix, kPairs), "IX");
  EXPECT_EQ(register_pair_name(2, IndexMode::iy, kPairs), "IY");
  EXPECT_EQ(register_pair_name(3, IndexMode::iy, kPairs), "AF");
  EXPECT_EQ(register_pair_name(0, IndexMode::ix, kPairs), "BC");
}

// With the cursor at 0xFFFE and offset 1, the low byte comes from 0xFFFF and the high byte from
// 0x0000, giving 0x1234 and moving the offset by 2.
TEST(DisassemblerHelpers, FetchWordIsLittleEndianAndWraps) {
  test::FlatBus bus;
  bus.load(0xFFFF, {0x34, 0x12});
  DisasmCursor cursor{DisasmBus(bus), 0xFFFE, 1};
  EXPECT_EQ(disasm_fetch_word(cursor), 0x1234);
  EXPECT_EQ(cursor.offset, 3);
}

// The cursor starts just after the CB byte. In HL mode 0xFE is read as the opcode, SET 7,(HL),
// using one byte. In IY mode 0xFE is first read as displacement -2, then 0x3C, SRL with register
// H, gives the copy form, using two bytes.
TEST(DisassemblerHelpers, DecodeIndexPrefixedStartsAfterTheCb) {
  test::FlatBus bus;
  bus.load(0x3000, {0xFE, 0x3C});
  DisasmCursor plain{DisasmBus(bus), 0x3000, 0};
  EXPECT_EQ(decode_index_prefixed(plain, IndexMode::hl), "SET 7,(HL)");
  EXPECT_EQ(plain.offset, 1);
  DisasmCursor indexed{DisasmBus(bus), 0x3000, 0};
  EXPECT_EQ(decode_index_prefixed(indexed, IndexMode::iy), "LD H,SRL (IY-$02)");
  EXPECT_EQ(indexed.offset, 2);
}

}  // namespace
}  // namespace corvina
