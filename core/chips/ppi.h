// The CPC's 8255 PPI: the Z80's way to the keyboard, the joystick port, the
// AY-3-8912 sound chip and the cassette.
//
// Port A is the AY's data bus, port B an input (bit 0 VSYNC from the CRTC,
// bit 7 the cassette read signal, bits 1-4 set by links on the board), port C
// an output (bits 0-3 the keyboard line, bit 4 the cassette motor, bits 6-7
// the AY's bus control). Modelled: the latches and the mode word as written.
// Not modelled: the 8255's modes 1 and 2 and the per-port direction bits of
// the mode word (the CPC only ever uses mode 0 with A out, B in, C out).
#pragma once

#include <cstdint>

#include "core/chips/psg.h"

namespace corvina {

struct Ppi {
  uint8_t port_a = 0x00;   // last value written: the AY data bus
  uint8_t port_b = 0x1E;   // bit 0 VSYNC, bits 1-4 set; bit 7 replaced by the tape on reads
  uint8_t port_c = 0x00;   // keyboard line, tape motor, AY bus control
  uint8_t control = 0x92;  // last mode word (a write with bit 7 set)
};

// One OUT to the PPI (any port address with bit 11 clear): the latch of the
// port chosen by address bits 9-8, then the AY bus action that port C's bits
// 7-6 call for. The caller sets the tape motor from port C bit 4 afterwards.
void ppi_write(Ppi& ppi, uint16_t port, uint8_t value, Psg& psg);

// One IN from the PPI (address bit 11 clear), by address bits 9-8: port A (the
// AY register or keyboard line while port C asks for an AY read), port B with
// bit 7 the tape signal, port C, or 0xFF for the control port.
uint8_t ppi_read(const Ppi& ppi, const Psg& psg, uint16_t port, bool tape_signal_high);

}  // namespace corvina
