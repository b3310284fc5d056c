// The machine's I/O decoder: the CPC decodes port addresses partially, each
// device listening to one or two address bits being 0, so one OUT can reach
// several devices at once.
#pragma once

#include <cstdint>

namespace corvina {

struct Machine;

// IN from the full 16-bit port address the Z80 puts on the bus.
uint8_t machine_port_in(Machine& machine, uint16_t port);

// OUT to the full 16-bit port address.
void machine_port_out(Machine& machine, uint16_t port, uint8_t value);

}  // namespace corvina
