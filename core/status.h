// The debugger's text views of the machine: the register dump shown by the
// status window, the console's "n" command and a watchpoint stop.
#pragma once

#include <cstdint>
#include <string>

namespace corvina {

struct Machine;

// The disassembly text of the instruction at `address` as the CPU sees
// memory. (Kept out of the step's file: z80/disasm.h and z80/cpu.h both name
// an IndexMode and cannot share a translation unit.)
std::string disassembly_text(const Machine& machine, uint16_t address);

// The Z80 register dump, several lines separated by '\n'.
std::string format_registers(const Machine& machine);

}  // namespace corvina
