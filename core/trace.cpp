#include "core/trace.h"

namespace corvina {

// TODO: the ring is not written yet: nothing is recorded, so the debugger's
// trace listing stays empty.
void record_trace(TraceBuffer& /*trace*/, uint16_t /*pc*/, uint16_t /*sp*/, uint32_t /*bytes*/) {}

}  // namespace corvina
