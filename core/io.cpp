#include "core/io.h"

#include "core/machine.h"

namespace corvina {

// TODO: the gate array, CRTC, PPI, ROM select, floppy and mouse decoders are
// not written yet: until then no device answers (the bus floats high) and
// OUTs are lost, so the firmware cannot boot.
uint8_t machine_port_in(Machine& /*machine*/, uint16_t /*port*/) { return 0xFF; }

void machine_port_out(Machine& /*machine*/, uint16_t /*port*/, uint8_t /*value*/) {}

}  // namespace corvina
