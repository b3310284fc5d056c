#include "core/ppi.h"

namespace corvina {

// TODO: the PPI latches and the AY bus are not wired yet: writes are lost and
// reads float high, so the firmware sees no keyboard and no sound registers.
void ppi_write(Ppi& /*ppi*/, uint16_t /*port*/, uint8_t /*value*/, Psg& /*psg*/) {}

uint8_t ppi_read(const Ppi& /*ppi*/, const Psg& /*psg*/, uint16_t /*port*/, bool /*tape_signal_high*/) {
  return 0xFF;
}

}  // namespace corvina
