// The debugger's instruction trace: a bounded ring of records, one per traced
// instruction, either every instruction or only jumps, calls and returns.
//
// A record packs the four bytes at PC (bits 0-31, PC's byte lowest), the PC
// (bits 32-47) and the SP (bits 48-63), read before the instruction runs.
// Records and mode survive a power cycle.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace corvina {

inline constexpr uint32_t TRACE_CAPACITY = 65'536;

enum class TraceMode : uint8_t {
  Off = 0,
  On = 1,     // every instruction
  Calls = 2,  // jumps, calls and returns only
};

// Records never move once written: the storage is reserved to full capacity
// with the first record, grows up to TRACE_CAPACITY, then the newest record
// overwrites the oldest. So a running trace allocates once, not per step.
struct TraceBuffer {
  std::vector<uint64_t> records;  // storage of the ring
  uint32_t oldest = 0;            // index of the oldest record once the ring is full
  TraceMode mode = TraceMode::Off;
};

// The count that asks format_trace_dump for every record.
inline constexpr uint64_t TRACE_DUMP_ALL = std::numeric_limits<uint64_t>::max();

inline constexpr uint64_t pack_trace_record(uint16_t pc, uint16_t sp, uint32_t bytes) {
  return uint64_t{bytes} | (uint64_t{pc} << 32) | (uint64_t{sp} << 48);
}
inline constexpr uint16_t trace_record_pc(uint64_t record) { return static_cast<uint16_t>(record >> 32); }
inline constexpr uint16_t trace_record_sp(uint64_t record) { return static_cast<uint16_t>(record >> 48); }
inline constexpr uint32_t trace_record_bytes(uint64_t record) { return static_cast<uint32_t>(record); }

// True when the Calls mode keeps an instruction starting with these bytes
// (b0 lowest): JR, DJNZ, JP, CALL, RET (all with their conditions), RST,
// JP (HL)/(IX)/(IY), RETN and RETI.
bool is_control_flow(uint32_t bytes);

// Appends one record for the instruction about to run at `pc` (with the stack
// pointer `sp` and its four bytes packed b0 + b1 << 8 + ...) when the mode
// accepts it. The machine step calls it before every instruction while the
// mode is not Off.
void record_trace(TraceBuffer& trace, uint16_t pc, uint16_t sp, uint32_t bytes);

// Empties the ring and starts recording in `mode` ("t on", "t calls").
void start_trace(TraceBuffer& trace, TraceMode mode);

// Stops recording and keeps the records ("t off").
void stop_trace(TraceBuffer& trace);

// Number of records held, at most TRACE_CAPACITY.
uint32_t trace_record_count(const TraceBuffer& trace);

// The record `index` places after the oldest (0 is the oldest).
uint64_t trace_record(const TraceBuffer& trace, uint32_t index);

// "off", "on (toutes les instructions)" or "calls (sauts, appels et retours)".
const char* trace_mode_name(TraceMode mode);

// The last `count` records (all of them when fewer are held), oldest first,
// one line each: "PPPP  BB BB BB BB  MNEMONIC  SP:SSSS".
std::string format_trace_dump(const TraceBuffer& trace, uint64_t count);

// "Trace: <mode> - <n> instruction(s) en tampon (capacite 65536)".
std::string format_trace_status(const TraceBuffer& trace);

}  // namespace corvina
