// The machine's Bus: how the Z80 and the disassembler reach the CPC. Memory
// goes through the paging of Memory, with the debugger's watchpoint test on
// writes; ports go to the machine's I/O decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/chips/memory.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "z80/bus.h"

namespace corvina {

inline uint8_t read_byte(const Machine& machine, uint16_t address) {
  return read_byte(machine.memory, address);
}

inline void write_byte(Machine& machine, uint16_t address, uint8_t value) {
  // The set is empty almost always; only then is the hash lookup skipped.
  if (!machine.watchpoints.empty() && machine.watchpoints.contains(address)) [[unlikely]] {
    machine.watch_hit = WatchHit{1, address};
  }
  write_byte(machine.memory, address, value);
}

inline uint16_t read_word(const Machine& machine, uint16_t address) {
  return read_word(machine.memory, address);
}

inline void write_word(Machine& machine, uint16_t address, uint16_t value) {
  write_byte(machine, address, static_cast<uint8_t>(value));
  write_byte(machine, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

inline uint8_t read_ram_byte(const Machine& machine, uint16_t address) {
  return read_ram_byte(machine.memory, address);
}

inline std::vector<uint8_t> read_raw_range(const Machine& machine, uint16_t start, size_t count) {
  return read_raw_range(machine.memory, start, count);
}

// The Bus the CPU runs against: a view of one machine.
struct MachineBus {
  Machine& machine;

  uint8_t read_byte(uint16_t address) const { return corvina::read_byte(machine, address); }
  void write_byte(uint16_t address, uint8_t value) { corvina::write_byte(machine, address, value); }
  uint16_t read_word(uint16_t address) const { return corvina::read_word(machine, address); }
  void write_word(uint16_t address, uint16_t value) { corvina::write_word(machine, address, value); }
  uint8_t port_in(uint16_t port) { return machine_port_in(machine, port); }
  void port_out(uint16_t port, uint8_t value) { machine_port_out(machine, port, value); }
};

static_assert(Bus<MachineBus>);

}  // namespace corvina
