/*
 * Builds a machine that runs a test program from RAM with both ROMs paged out. poke writes through
 * the memory module one byte at a time.
 */
#include "support/program_machine.h"

#include "core/chips/memory.h"

namespace corvina::test {

Machine program_machine(const std::vector<uint8_t>& program, uint16_t origin, const Config& config) {
  Machine machine = build_machine_from_config(config);
  memory_set_rom_enables(machine.memory, false, false);
  poke(machine, origin, program);
  machine.cpu.main.pc = origin;
  machine.cpu.main.sp = 0xC000;
  return machine;
}

void poke(Machine& machine, uint16_t address, const std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) {
    write_byte(machine.memory, address, byte);
    // Bytes past 0xFFFF wrap to 0x0000.
    address = static_cast<uint16_t>(address + 1);
  }
}

}  // namespace corvina::test
