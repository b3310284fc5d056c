// The debugger's text views of the CPU and of memory: the register dump
// (console "r", "n", "l", a watchpoint stop and the status window), the
// disassembly of one instruction, and what an address maps to.
#pragma once

#include <cstdint>
#include <string>

namespace corvina {

struct Machine;

// The disassembly text of the instruction at `address` as the CPU sees
// memory. (Kept out of the step's file: z80/disasm.h and z80/cpu.h both name
// an IndexMode and cannot share a translation unit.)
std::string disassembly_text(const Machine& machine, uint16_t address);

// The Z80 register dump: seven lines, each ending with '\n', from
// "=== REGISTERS & STATUS ===" to the interrupt state.
std::string format_registers(const Machine& machine);

// Logs the register dump as one log entry.
void log_registers(const Machine& machine);

// What the CPU reads at `address`: "ROM Low", "ROM High 7", "ROM High 0 (slot
// 5 absent)", "Open bus (slot 5 absent)" or "RAM bank 3" (pages counted over
// the whole RAM: 0-7 the base 128 KB, 8 on the expansion pages).
std::string describe_address_mapping(const Machine& machine, uint16_t address);

}  // namespace corvina
