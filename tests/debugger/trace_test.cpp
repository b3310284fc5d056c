// The instruction trace: the Calls filter, the ring, the dump and status
// texts, straight on a TraceBuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine/trace.h"

namespace corvina {
namespace {

// b0 goes to the low byte, as the trace stores instruction bytes. b3 is widened before the 24-bit
// shift so that bit 31 never lands in a signed int.
uint32_t pack_bytes(uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
  return b0 | (b1 << 8) | (b2 << 16) | (uint32_t{b3} << 24);
}

// getline drops each newline, so text ending in "\n" yields no empty last element, and empty text
// yields no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The first bytes the Calls mode keeps, written out from the Z80 opcode map
// (not derived from the filter's own table).
const std::set<uint8_t> FLOW_FIRST_BYTES = {
    0x10, 0x18, 0x20, 0x28, 0x30, 0x38,                    // DJNZ, JR, JR cc
    0xC3, 0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA,  // JP, JP cc
    0xE9,                                                  // JP (HL)
    0xCD, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC,  // CALL, CALL cc
    0xC9, 0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8,  // RET, RET cc
    0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF,        // RST n
};
// These are the ED second bytes for RETN and RETI and their mirror encodings.
const std::set<uint8_t> RETURN_FROM_INTERRUPT = {0x45, 0x4D, 0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D};

// All 65,536 first-two-byte pairs are checked, with bytes 2 and 3 fixed at 12 34. After DD or FD
// only E9 (JP (IX/IY)) counts, and after ED only the return forms; CB is not in the set.
TEST(TraceFilter, CallsModeKeepsExactlyTheControlFlowInstructions) {
  for (unsigned b0 = 0; b0 < 256; ++b0) {
    for (unsigned b1 = 0; b1 < 256; ++b1) {
      bool expected = FLOW_FIRST_BYTES.contains(static_cast<uint8_t>(b0));
      if (b0 == 0xDD || b0 == 0xFD) expected = b1 == 0xE9;
      if (b0 == 0xED) expected = RETURN_FROM_INTERRUPT.contains(static_cast<uint8_t>(b1));
      // ASSERT stops at the first mismatch instead of reporting thousands.
      ASSERT_EQ(is_control_flow(pack_bytes(static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), 0x12, 0x34)),
                expected)
          << std::hex << "b0=" << b0 << " b1=" << b1;
    }
  }
}

// Three buffers see the same instructions: On keeps every one, Calls keeps only control flow, and
// the never-started buffer keeps none.
TEST(TraceFilter, ModesDecideWhatIsRecorded) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool in_calls;
  };
  const std::vector<Row> rows = {
      {"NOP", {0x00}, false},        {"LD A,n", {0x3E, 0x05}, false}, {"EXX", {0xD9}, false},
      {"RET", {0xC9}, true},         {"RETI", {0xED, 0x4D}, true},    {"JP (IX)", {0xDD, 0xE9}, true},
      {"NEG", {0xED, 0x44}, false},  {"LD IX,nn", {0xDD, 0x21, 0x00, 0x40}, false},
  };
  TraceBuffer on;
  start_trace(on, TraceMode::On);
  TraceBuffer calls;
  start_trace(calls, TraceMode::Calls);
  TraceBuffer off;
  std::vector<uint16_t> expected_calls_pcs;
  // PC advances by each instruction's length: NOP 4000, LD A,n 4001, EXX 4003, RET 4004, RETI
  // 4005, JP (IX) 4007, NEG 4009, LD IX,nn 400B. So Calls should hold 4004, 4005 and 4007.
  uint16_t pc = 0x4000;
  for (const Row& row : rows) {
    std::array<uint8_t, 4> b{};
    // Shorter instructions are zero-padded to four bytes.
    std::copy(row.bytes.begin(), row.bytes.end(), b.begin());
    const uint32_t bytes = pack_bytes(b[0], b[1], b[2], b[3]);
    record_trace(on, pc, 0xC000, bytes);
    record_trace(calls, pc, 0xC000, bytes);
    record_trace(off, pc, 0xC000, bytes);
    if (row.in_calls) expected_calls_pcs.push_back(pc);
    pc = static_cast<uint16_t>(pc + row.bytes.size());
  }
  EXPECT_EQ(trace_record_count(on), rows.size());
  EXPECT_EQ(trace_record_count(off), 0U);
  ASSERT_EQ(trace_record_count(calls), expected_calls_pcs.size());
  for (uint32_t i = 0; i < expected_calls_pcs.size(); ++i) {
    EXPECT_EQ(trace_record_pc(trace_record(calls, i)), expected_calls_pcs[i]) << i;
  }
}

TEST(TraceRecord, PacksBytesPcAndSp) {
  TraceBuffer trace;
  start_trace(trace, TraceMode::On);
  record_trace(trace, 0x1234, 0xBFFA, pack_bytes(0xCD, 0x00, 0x80, 0x77));
  ASSERT_EQ(trace_record_count(trace), 1U);
  // A record packs SP into bits 48-63, PC into bits 32-47 and the four instruction bytes into bits
  // 0-31.
  EXPECT_EQ(trace_record(trace, 0), 0xBFFA'1234'7780'00CDULL);
}

// With 70,000 records in a 65,536-slot ring, the oldest 70,000 − 65,536 = 4,464 are overwritten.
TEST(TraceRing, KeepsTheNewest65536Records) {
  TraceBuffer trace;
  start_trace(trace, TraceMode::On);
  // PC carries the instruction's sequence number (mod 65536), SP the high part.
  for (uint32_t i = 0; i < 70'000; ++i) {
    // SP carries i >> 16, so the newest, number 69,999, has SP 1 and is not mistaken for number
    // 4,463, which shares its PC.
    record_trace(trace, static_cast<uint16_t>(i), static_cast<uint16_t>(i >> 16), 0);
  }
  ASSERT_EQ(trace_record_count(trace), 65'536U);
  EXPECT_EQ(trace.records.capacity(), TRACE_CAPACITY);  // one fixed block, never regrown
  // The oldest 4,464 are gone: the oldest kept is number 4,464, the newest 69,999.
  EXPECT_EQ(trace_record_pc(trace_record(trace, 0)), 4'464);
  EXPECT_EQ(trace_record_sp(trace_record(trace, 0)), 0);
  const uint64_t newest = trace_record(trace, 65'535);
  EXPECT_EQ(trace_record_pc(newest), static_cast<uint16_t>(69'999));
  EXPECT_EQ(trace_record_sp(newest), 1);
  // Index 0 is the oldest kept record and indexes rise toward the newest, so index i holds number
  // 4,464 + i.
  for (uint32_t i = 1; i < 65'536; ++i) {
    const uint32_t number = 4'464 + i;
    ASSERT_EQ(trace_record_pc(trace_record(trace, i)), static_cast<uint16_t>(number)) << i;
  }
  EXPECT_EQ(format_trace_status(trace),
            "Trace: on (toutes les instructions) - 65536 instruction(s) en tampon (capacite 65536)");
}

TEST(TraceRing, StartEmptiesAndStopKeeps) {
  TraceBuffer trace;
  EXPECT_EQ(format_trace_status(trace), "Trace: off - 0 instruction(s) en tampon (capacite 65536)");
  // In Calls mode only the RET of these two is kept, giving a count of 1.
  start_trace(trace, TraceMode::Calls);
  record_trace(trace, 0x4000, 0xC000, pack_bytes(0xC9));
  record_trace(trace, 0x4001, 0xC000, pack_bytes(0x00));
  EXPECT_EQ(format_trace_status(trace),
            "Trace: calls (sauts, appels et retours) - 1 instruction(s) en tampon (capacite 65536)");
  stop_trace(trace);
  // Recording after a stop is ignored, and the earlier record stays.
  record_trace(trace, 0x4002, 0xC000, pack_bytes(0xC9));
  EXPECT_EQ(format_trace_status(trace), "Trace: off - 1 instruction(s) en tampon (capacite 65536)");
  // Starting again empties the buffer, and the dump of an empty buffer is "".
  start_trace(trace, TraceMode::On);
  EXPECT_EQ(trace_record_count(trace), 0U);
  EXPECT_EQ(format_trace_dump(trace, TRACE_DUMP_ALL), "");
}

TEST(TraceDump, LineLayout) {
  struct Row {
    std::array<uint8_t, 4> bytes;
    uint16_t pc;
    uint16_t sp;
    const char* line;
  };
  // "PPPP", two blanks, the bytes padded to 11, a blank, the mnemonic padded
  // to 20, "SP:SSSS".
  const std::vector<Row> rows = {
      {{0x18, 0xFE, 0x00, 0x00}, 0x4000, 0xC000, "4000  18 FE       JR $4000             SP:C000"},
      {{0x00, 0x00, 0x00, 0x00}, 0x0000, 0x0000, "0000  00          NOP                  SP:0000"},
      {{0xCD, 0x34, 0x12, 0xFF}, 0x8000, 0xBFFE, "8000  CD 34 12    CALL $1234           SP:BFFE"},
      {{0x10, 0x05, 0x00, 0x00}, 0xFFFE, 0x1234, "FFFE  10 05       DJNZ $0005           SP:1234"},
      {{0xDD, 0x21, 0x34, 0x12}, 0x4000, 0xC000, "4000  DD 21 34 12 LD IX,$1234          SP:C000"},
      {{0xDD, 0xCB, 0x05, 0x06}, 0x4000, 0xC000, "4000  DD CB 05 06 RLC (IX+$05)         SP:C000"},
      {{0xED, 0x4D, 0x00, 0x00}, 0x0038, 0xBFF0, "0038  ED 4D       RETI                 SP:BFF0"},
      {{0xFF, 0x00, 0x00, 0x00}, 0x1000, 0xBFF0, "1000  FF          RST $38              SP:BFF0"},
      // Prefix runs: the disassembler's byte column reaches 13 characters or
      // more, with no two blanks before the mnemonic; the line still shows it.
      {{0xDD, 0xDD, 0x21, 0x34}, 0x4000, 0xC000, "4000  DD DD 21 34 LD IX,$0034          SP:C000"},
      {{0xDD, 0xDD, 0xDD, 0x21}, 0x4000, 0xC000, "4000  DD DD DD 21 LD IX,$0000          SP:C000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    TraceBuffer trace;
    start_trace(trace, TraceMode::On);
    record_trace(trace, row.pc, row.sp, pack_bytes(row.bytes[0], row.bytes[1], row.bytes[2], row.bytes[3]));
    // A count of 1 dumps the single record as one line with a trailing newline.
    EXPECT_EQ(format_trace_dump(trace, 1), std::string(row.line) + "\n");
  }
}

TEST(TraceDump, CountTakesTheNewestRecords) {
  TraceBuffer trace;
  start_trace(trace, TraceMode::On);
  // Records are given zero bytes, since only the order of the PCs matters here.
  for (uint16_t pc : {0x4000, 0x4001, 0x4002}) record_trace(trace, pc, 0xC000, 0);
  struct Row {
    uint64_t count;
    std::vector<std::string> first_fields;
  };
  // A count above the stored number, or TRACE_DUMP_ALL, gives every record; a smaller count keeps
  // the newest; zero gives nothing. Lines always run oldest first.
  const std::vector<Row> rows = {
      {5, {"4000", "4001", "4002"}},
      {3, {"4000", "4001", "4002"}},
      {2, {"4001", "4002"}},
      {1, {"4002"}},
      {0, {}},
      {TRACE_DUMP_ALL, {"4000", "4001", "4002"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    const std::vector<std::string> lines = split_lines(format_trace_dump(trace, row.count));
    ASSERT_EQ(lines.size(), row.first_fields.size());
    // The first four characters of a line are its PC in hex.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 4), row.first_fields[i]);
  }
  EXPECT_EQ(trace_record_count(trace), 3U);  // dumping leaves the records alone
}

}  // namespace
}  // namespace corvina
