#include "core/machine/trace.h"

#include <algorithm>
#include <array>

#include "base/check.h"
#include "base/text_format.h"
#include "z80/disasm.h"

namespace corvina {
namespace {

// What the Calls mode does with an instruction, by its first byte: one table
// lookup per step, and a look at the second byte only after a prefix.
enum class FlowClass : uint8_t {
  Other,
  Flow,          // kept on the first byte alone
  IndexPrefix,   // DD, FD: kept when followed by E9, JP (IX)/(IY)
  ExtendedPrefix,  // ED: kept when followed by a RETN or RETI encoding
};

constexpr std::array<FlowClass, 256> FLOW_CLASSES = [] {
  std::array<FlowClass, 256> classes{};
  classes.fill(FlowClass::Other);
  // DJNZ, JR, JR cc.
  for (uint8_t op : {0x10, 0x18, 0x20, 0x28, 0x30, 0x38}) classes[op] = FlowClass::Flow;
  // JP, JP (HL), CALL, RET; the condition forms are C2/C4/C0 + 8 x cc.
  for (uint8_t op : {0xC3, 0xE9, 0xCD, 0xC9}) classes[op] = FlowClass::Flow;
  for (unsigned cc = 0; cc < 8; ++cc) {
    classes[0xC2 + 8 * cc] = FlowClass::Flow;  // JP cc
    classes[0xC4 + 8 * cc] = FlowClass::Flow;  // CALL cc
    classes[0xC0 + 8 * cc] = FlowClass::Flow;  // RET cc
    classes[0xC7 + 8 * cc] = FlowClass::Flow;  // RST n
  }
  classes[0xDD] = classes[0xFD] = FlowClass::IndexPrefix;
  classes[0xED] = FlowClass::ExtendedPrefix;
  return classes;
}();

// ED 45/4D/55/5D/65/6D/75/7D: RETN, RETI and the mirrors the CPU runs as RETN.
constexpr bool is_return_from_interrupt(uint8_t b1) { return (b1 & 0xC7) == 0x45; }

// The disassembler pads its byte column to this width; longer columns (prefix
// runs) are followed directly by the mnemonic.
constexpr size_t DISASM_BYTE_COLUMN_WIDTH = 14;

bool is_prefix(uint8_t byte) { return byte == 0xCB || byte == 0xDD || byte == 0xED || byte == 0xFD; }

// Where the mnemonic starts in a disassembled line of `length` bytes that
// begins with b0, b1: after the byte column, whose groups join a prefix to
// the byte after it and DD/FD CB to its displacement. Usually this is just
// after the first two consecutive blanks; a prefix run's column of 13
// characters or more has no such blanks, and then only this count finds the
// mnemonic.
size_t mnemonic_start(uint8_t b0, uint8_t b1, uint8_t length) {
  if (length == 0) return 0;
  size_t column = size_t{length} * 3 - 1;
  if (length >= 2 && is_prefix(b0)) --column;
  if (length >= 3 && (b0 == 0xDD || b0 == 0xFD) && b1 == 0xCB) --column;
  return std::max(column, DISASM_BYTE_COLUMN_WIDTH);
}

std::string format_trace_line(uint64_t record) {
  const uint32_t packed = trace_record_bytes(record);
  const uint16_t pc = trace_record_pc(record);
  const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                                        static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
  const DisasmLine line = disassemble_bytes(bytes, pc);

  const size_t start = std::min(mnemonic_start(bytes[0], bytes[1], line.length), line.text.size());
  std::string_view mnemonic(line.text);
  mnemonic.remove_prefix(start);
  while (!mnemonic.empty() && mnemonic.front() == ' ') mnemonic.remove_prefix(1);

  std::string column;
  const size_t shown = std::min<size_t>(line.length, bytes.size());
  for (size_t i = 0; i < shown; ++i) {
    if (i != 0) column += ' ';
    column += format("{:02X}", bytes[i]);
  }
  return format("{:04X}  {:<11} {:<20} SP:{:04X}\n", pc, column, mnemonic, trace_record_sp(record));
}

}  // namespace

bool is_control_flow(uint32_t bytes) {
  const auto b0 = static_cast<uint8_t>(bytes);
  const auto b1 = static_cast<uint8_t>(bytes >> 8);
  switch (FLOW_CLASSES[b0]) {
    case FlowClass::Flow: return true;
    case FlowClass::IndexPrefix: return b1 == 0xE9;
    case FlowClass::ExtendedPrefix: return is_return_from_interrupt(b1);
    case FlowClass::Other: break;
  }
  return false;
}

void record_trace(TraceBuffer& trace, uint16_t pc, uint16_t sp, uint32_t bytes) {
  if (trace.mode == TraceMode::Off) return;
  if (trace.mode == TraceMode::Calls && !is_control_flow(bytes)) return;
  const uint64_t record = pack_trace_record(pc, sp, bytes);
  if (trace.records.size() < TRACE_CAPACITY) {
    // Reserved once: growing by doubling would move the records and
    // allocate again on the way up.
    if (trace.records.capacity() < TRACE_CAPACITY) trace.records.reserve(TRACE_CAPACITY);
    trace.records.push_back(record);
    return;
  }
  trace.records[trace.oldest] = record;
  trace.oldest = (trace.oldest + 1) % TRACE_CAPACITY;
}

void start_trace(TraceBuffer& trace, TraceMode mode) {
  trace.records.clear();  // keeps the reserved storage for the next run
  trace.oldest = 0;
  trace.mode = mode;
}

void stop_trace(TraceBuffer& trace) { trace.mode = TraceMode::Off; }

uint32_t trace_record_count(const TraceBuffer& trace) { return static_cast<uint32_t>(trace.records.size()); }

uint64_t trace_record(const TraceBuffer& trace, uint32_t index) {
  const uint32_t count = trace_record_count(trace);
  CHECK(index < count);
  // `oldest` stays 0 until the ring is full, so this also covers a ring that
  // is still growing.
  return trace.records[(trace.oldest + index) % count];
}

const char* trace_mode_name(TraceMode mode) {
  switch (mode) {
    case TraceMode::On: return "on (toutes les instructions)";
    case TraceMode::Calls: return "calls (sauts, appels et retours)";
    case TraceMode::Off: break;
  }
  return "off";
}

std::string format_trace_dump(const TraceBuffer& trace, uint64_t count) {
  const uint32_t held = trace_record_count(trace);
  const uint32_t first = count < held ? static_cast<uint32_t>(held - count) : 0;
  std::string text;
  for (uint32_t index = first; index < held; ++index) text += format_trace_line(trace_record(trace, index));
  return text;
}

std::string format_trace_status(const TraceBuffer& trace) {
  return format("Trace: {} - {} instruction(s) en tampon (capacite {})", trace_mode_name(trace.mode),
                trace_record_count(trace), TRACE_CAPACITY);
}

}  // namespace corvina
