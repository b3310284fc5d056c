// The debugger's instruction trace: a bounded ring of records, one per traced
// instruction, either every instruction or only jumps, calls and returns.
//
// A record packs the four bytes at PC (bits 0-31, PC's byte lowest), the PC
// (bits 32-47) and the SP (bits 48-63), read before the instruction runs.
#pragma once

#include <cstdint>
#include <vector>

namespace corvina {

inline constexpr uint32_t TRACE_CAPACITY = 65'536;

enum class TraceMode : uint8_t {
  Off = 0,
  On = 1,     // every instruction
  Calls = 2,  // jumps, calls and returns only
};

// Records never move once written: the ring grows on demand up to
// TRACE_CAPACITY, then the newest record overwrites the oldest.
struct TraceBuffer {
  std::vector<uint64_t> records;  // storage of the ring
  uint32_t oldest = 0;            // index of the oldest record once the ring is full
  TraceMode mode = TraceMode::Off;
};

// Appends one record for the instruction about to run at `pc` (with the stack
// pointer `sp` and its four bytes packed b0 + b1 << 8 + ...) when the mode
// accepts it. The machine step calls it before every instruction while the
// mode is not Off.
void record_trace(TraceBuffer& trace, uint16_t pc, uint16_t sp, uint32_t bytes);

}  // namespace corvina
